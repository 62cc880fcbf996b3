/*
 * Keeps a handler's link to the next handler and its function table, and finds a function's number
 * by searching that table by name.
 */
#include "BaseExternHdl.hxx"

#include <cstring>

BaseExternHdl::BaseExternHdl(BaseExternHdl* nextHdl, uint32_t funcCount, const FunctionListRec fnList[])
    : nextHdl_(nextHdl), funcCount_(funcCount), fnList_(fnList) {}

BaseExternHdl::~BaseExternHdl() = default;

int BaseExternHdl::findFunction(const char* name) const {
  for (uint32_t i = 0; i < funcCount_; ++i) {
    // Entries with a null name are skipped, and the first match wins, so a duplicate name gives
    // the lower index.
    if (fnList_[i].name != nullptr && std::strcmp(fnList_[i].name, name) == 0) return static_cast<int>(i);
  }
  return -1;
}
