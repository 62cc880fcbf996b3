/*
 * Two identifiers are equal only when all seven numbers match; a null identifier is one equal to
 * the default, all zeros.
 */
#include "DpIdentifier.hxx"

bool DpIdentifier::isNull() const {
  return *this == DpIdentifier();
}

bool operator==(const DpIdentifier& a, const DpIdentifier& b) {
  return a.system_ == b.system_ && a.dp_ == b.dp_ && a.element_ == b.element_ && a.config_ == b.config_ &&
         a.detail_ == b.detail_ && a.attribute_ == b.attribute_ && a.dpType_ == b.dpType_;
}
