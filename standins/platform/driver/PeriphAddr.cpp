/*
 * Builds an address configuration and replaces its owned transformation.
 */
#include "PeriphAddr.hxx"

PeriphAddr::PeriphAddr(const CharString& address, int32_t transformationType, uint8_t mode, uint16_t subindex)
    : address_(address), transformationType_(transformationType), mode_(mode), subindex_(subindex) {}

PeriphAddr::~PeriphAddr() = default;

void PeriphAddr::setTransform(Transformation* transformation) {
  // Setting the held pointer again does nothing, instead of deleting the transformation still in
  // use.
  if (transformation != transformation_.get()) transformation_.reset(transformation);
}
