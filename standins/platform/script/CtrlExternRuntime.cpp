/*
 * Opens script plug-ins and resolves their two entry points, builds a chain of handlers from them,
 * and sends each call to a handler that declares the name. Each library is closed when its
 * CtrlExternLib is destroyed. The runtime owns every library and every handler. Handlers are
 * destroyed before libraries because their code lives in the libraries.
 */
#include "CtrlExternRuntime.hxx"

#include <dlfcn.h>

#include <stdexcept>
#include <utility>

namespace {

// dlerror can return null, so a fixed text stands in for a missing message.
std::string dlErrorText() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

}  // namespace

// RTLD_NOW resolves every symbol at open, so a library with unresolved symbols fails here rather
// than at a later call.
CtrlExternLib::CtrlExternLib(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
  if (handle_ == nullptr) throw std::runtime_error("cannot open " + path + ": " + dlErrorText());
  newExternHdl_ = reinterpret_cast<NewExternHdlFunc>(dlsym(handle_, "newExternHdl"));
  getVersionString_ = reinterpret_cast<GetVersionStringFunc>(dlsym(handle_, "getVersionString"));
  if (newExternHdl_ == nullptr || getVersionString_ == nullptr) {
    // A constructor that throws runs no destructor, so the handle is closed here.
    dlclose(handle_);
    throw std::runtime_error(path + " lacks newExternHdl or getVersionString");
  }
}

CtrlExternLib::~CtrlExternLib() {
  dlclose(handle_);
}

// With no built-in handler, head_ stays null until the first load.
CtrlExternRuntime::CtrlExternRuntime(std::unique_ptr<BaseExternHdl> builtIns) {
  if (builtIns) {
    head_ = builtIns.get();
    handlers_.push_back(std::move(builtIns));
  }
}

CtrlExternRuntime::~CtrlExternRuntime() {
  // A handler's code lives in its library: delete the handlers first.
  handlers_.clear();
  libs_.clear();
}

// The library and the handler are stored only after both succeed. On a throw, hdl is released
// before lib, which closes the library.
BaseExternHdl& CtrlExternRuntime::load(const std::string& path) {
  auto lib = std::make_unique<CtrlExternLib>(path);
  std::string version = lib->getVersionString();
  std::unique_ptr<BaseExternHdl> hdl(lib->newExternHdl(head_));
  if (!hdl) throw std::runtime_error(path + ": newExternHdl gave no handler");
  libs_.push_back(std::move(lib));
  versions_.push_back(std::move(version));
  head_ = hdl.get();
  handlers_.push_back(std::move(hdl));
  return *head_;
}

// Starts at the newest handler, so a plug-in loaded later shadows the same name in earlier ones
// and in the built-ins. The result belongs to the handler.
const Variable* CtrlExternRuntime::call(const std::string& name, ExprList* args, CtrlThread& thread) const {
  for (BaseExternHdl* hdl = head_; hdl != nullptr; hdl = hdl->getNext()) {
    const int funcNum = hdl->findFunction(name.c_str());
    if (funcNum < 0) continue;
    ExecuteParamRec param;
    param.funcNum = funcNum;
    param.args = args;
    param.thread = &thread;
    return hdl->execute(param);
  }
  throw std::runtime_error("no script function " + name);
}
