/*
 * Implements buffer ownership and the status bits; setting or clearing a bit below
 * COMPANION_OFFSET also sets its companion.
 */
#include "HWObject.hxx"

HWObject::~HWObject() = default;

HWObject* HWObject::clone() const {
  return new HWObject;
}

void HWObject::setData(char* data) {
  if (data != data_.get()) data_.reset(data);
}

bool HWObject::setSbit(uint32_t bit) {
  if (bit >= STATUS_BITS) return false;
  status_.set(bit);
  if (bit < COMPANION_OFFSET) status_.set(bit + COMPANION_OFFSET);
  return true;
}

bool HWObject::clearSbit(uint32_t bit) {
  if (bit >= STATUS_BITS) return false;
  status_.reset(bit);
  // Clearing bit 2 leaves bit 2 off and bit 66 on: defined as not set.
  if (bit < COMPANION_OFFSET) status_.set(bit + COMPANION_OFFSET);
  return true;
}
