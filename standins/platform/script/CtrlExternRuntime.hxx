#pragma once
// Test runtime: opens script plug-ins and calls their handlers as the
// platform's script runtime does.

#include <memory>
#include <string>
#include <vector>

#include "BaseExternHdl.hxx"

class CtrlThread;

// One plug-in opened with dlopen, with its two entry points.
class CtrlExternLib {
 public:
  // Throws std::runtime_error when the library or an entry point is missing.
  explicit CtrlExternLib(const std::string& path);
  ~CtrlExternLib();
  CtrlExternLib(const CtrlExternLib&) = delete;
  CtrlExternLib& operator=(const CtrlExternLib&) = delete;

  const char* getVersionString() const { return getVersionString_(); }
  // The new handler belongs to the caller.
  BaseExternHdl* newExternHdl(BaseExternHdl* nextHdl) const { return newExternHdl_(nextHdl); }

 private:
  void* handle_;
  NewExternHdlFunc newExternHdl_;
  GetVersionStringFunc getVersionString_;
};

// The chain of handlers: each loaded plug-in's handler is put in front of the
// previous head, and a call is served by the first handler declaring the name.
class CtrlExternRuntime {
 public:
  // builtIns: the runtime's own handler at the end of the chain (optional).
  explicit CtrlExternRuntime(std::unique_ptr<BaseExternHdl> builtIns = nullptr);
  ~CtrlExternRuntime();
  CtrlExternRuntime(const CtrlExternRuntime&) = delete;
  CtrlExternRuntime& operator=(const CtrlExternRuntime&) = delete;

  // Opens the plug-in, reads its version and chains its handler in front.
  // Throws std::runtime_error on a missing library, entry point or handler.
  BaseExternHdl& load(const std::string& path);
  BaseExternHdl* head() const { return head_; }
  // The version text of the plug-in loaded as number `index` (0 = first).
  const std::string& versionOf(size_t index) const { return versions_.at(index); }

  // Calls the script function `name`; args may be null (no argument list).
  // Throws std::runtime_error when no handler declares the name.
  const Variable* call(const std::string& name, ExprList* args, CtrlThread& thread) const;

 private:
  std::vector<std::unique_ptr<CtrlExternLib>> libs_;
  std::vector<std::string> versions_;
  std::vector<std::unique_ptr<BaseExternHdl>> handlers_;
  BaseExternHdl* head_ = nullptr;
};
