/*
 * Turns one context definition into a type name plus an ordered map from tag to a typed value
 * holder, and hands those holders on as middleware data or text. init splits the definition on
 * '/', keeps the first piece as the type name and gives each later piece to addTag. addTag splits
 * on '=' and ',' and fills a new holder through qel::init. kiv and dump then walk m_Tags in the
 * order tags were added.
 */
#include "QelContextFilter.h"

#include "CharStringToken.h"
#include "ManCommon.h"
#include "Qel2Dpe.h"

void qelContextFilt::init(const CharString& definition) {
  // Throws before touching m_nmType or m_Tags, so a rejected definition leaves everything
  // unchanged.
  if (definition.len() < 2) throw CharString("wrong definition format");
  CharStringToken parts(definition);
  parts.strtok("/");
  const char* typeName = parts.token(0);
  // The type name is replaced here, before any tag parses, so it stays even when a later tag
  // throws.
  m_nmType.reset(typeName != nullptr ? common::strdup(typeName) : nullptr);
  for (int i = 1; i < parts.tokens(); ++i) addTag(parts.token(i));
}

void qelContextFilt::addTag(const char* part) {
  CharStringToken tagAndValues(part);
  tagAndValues.strtok("=");
  if (tagAndValues.tokens() < 2) return;
  CharStringToken values(tagAndValues.token(1));
  values.strtok(",");
  // A tag with a type but no value, such as "a=long", clears every tag, including those added
  // earlier, before throwing.
  if (values.tokens() < 2) {
    m_Tags.rm();
    throw CharString("dummy tag in the filter body");
  }
  const int type = qel::kivTransf(values.token(0));
  auto holder = std::make_unique<kiv_vars>();
  // An unknown name (-1) becomes 1000, a type for which qel::init's parser table has no entry.
  holder->type = type == -1 ? 1000 : type;
  // The values after the type name: "long,1,2" gives a size of 2.
  holder->size = values.tokens() - 1;
  try {
    // first = 1 skips the value-type token, so parsing starts at the first value.
    qel::init(holder.get(), values.reftok(), 1);
    const char* tag = tagAndValues.token(0);
    m_Tags.add(tag != nullptr ? tag : "", holder.get());
    // The unique_ptr frees the holder if init or add throws; once add has succeeded, the holder is
    // no longer freed here.
    holder.release();
  } catch (const ManException&) {
    m_Tags.rm();
    throw CharString("wrong data format");
  }
}

kivData* qelContextFilt::kiv() const {
  auto data = std::make_unique<kivData>();
  for (int i = 0; i < m_Tags.len(); ++i) {
    try {
      // A holder whose type qel::set has no inserter for throws qelFuncEx and is left out of the
      // result.
      qel::set(m_Tags.key(i), data.get(), m_Tags.get(i));
    } catch (const qelFuncEx&) {
      // A value type without insert is left out.
    }
  }
  return data.release();
}

void qelContextFilt::dump(CharString& out) const {
  out = CharString("Context Filter: ") + (type() != nullptr ? type() : "") + "\n";
  for (int i = 0; i < m_Tags.len(); ++i) {
    CharString values;
    try {
      qel::dump(values, m_Tags.get(i));
    } catch (const qelFuncEx&) {
      // A holder that cannot be dumped appears as "****", so every tag still gets its line.
      values = "****";
    }
    out += CharString("\t") + m_Tags.key(i) + ": " + values + "\n";
  }
}
