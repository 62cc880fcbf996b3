/*
 * Converts each wide argument to UTF-8 and keeps char pointers into those strings as argv.
 */
#include "ManArguments.h"

#ifdef _WIN32
#include "ManPaths.h"

ManArguments::ManArguments(int argc, const wchar_t* const* argv) : count_(argc) {
  for (int i = 0; i < argc; ++i) texts_.push_back(ManOs::utf8Text(argv[i]));
  // Pointers are taken only after texts_ is full, because growing it could move the strings'
  // storage.
  for (std::string& text : texts_) values_.push_back(text.data());
  values_.push_back(nullptr);
}
#endif
