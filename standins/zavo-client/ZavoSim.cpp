/*
 * Forwards each static control of ZavoSim to the SimLibrary singleton and its parts: the failure
 * rules, scripts, gate and device model. Null C strings are turned into "" first, which the
 * controls read as any device. reset destroys the singleton, so every device, control and recorded
 * call goes with it.
 */
#include "ZavoSim.h"

#include "SimLibrary.h"
#include "kivData.h"

namespace {

std::string textOf(const char* text) {
  // Building a std::string from a null pointer is undefined, so null maps to the empty text.
  return text != nullptr ? text : "";
}

}  // namespace

void ZavoSim::addProperty(const char* device, const char* property, int64_t periodMs) {
  SimLibrary::instance().addProperty(textOf(device), textOf(property), periodMs);
}

void ZavoSim::addTag(const char* device, const char* property, const char* tag, SimValue value,
                     std::unique_ptr<SimGenerator> generator) {
  SimLibrary::instance().addTag(textOf(device), textOf(property), textOf(tag), std::move(value),
                                std::move(generator));
}

void ZavoSim::loadFile(const char* path) {
  SimLibrary::instance().loadFile(path);
}

kivData ZavoSim::values(const char* device, const char* property) {
  return SimLibrary::instance().values(textOf(device), textOf(property));
}

void ZavoSim::disconnect(const char* device) {
  // Disconnecting and reconnecting differ only in the flag passed to setConnected.
  SimLibrary::instance().setConnected(textOf(device), false);
}

void ZavoSim::reconnect(const char* device) {
  SimLibrary::instance().setConnected(textOf(device), true);
}

void ZavoSim::failOperation(const char* operation, const char* device, SimFailure failure, const char* text,
                            int times) {
  SimLibrary::instance().failures().add(textOf(operation), textOf(device), failure, textOf(text), times);
}

void ZavoSim::failReply(const char* device, SimReplyFailure failure, const char* text, int times) {
  // Reply failures have their own rule set, with REPLY_RULE as the operation name and the device
  // as the key.
  SimLibrary::instance().replyFailures().add(SimLibrary::REPLY_RULE, textOf(device), failure, textOf(text), times);
}

void ZavoSim::failToken(SimTokenFailure failure, const char* text, int times) {
  // A token belongs to no device, so the device is "", which the rules read as any device.
  SimLibrary::instance().tokenFailures().add(SimLibrary::TOKEN_OPERATION, "", failure, textOf(text), times);
}

void ZavoSim::scriptIn(const char* device, std::vector<SimIn> steps) {
  SimLibrary::instance().scripts().scriptIn(textOf(device), steps);
}

void ZavoSim::hold(const char* operation, const char* device) {
  SimLibrary::instance().gate().close(textOf(operation), textOf(device));
}

bool ZavoSim::waitHeld(const char* operation) {
  // Bounded by the same real-time limit as settle.
  return SimLibrary::instance().gate().waitHeld(textOf(operation), kSettleBoundMs);
}

void ZavoSim::open(const char* operation) {
  SimLibrary::instance().gate().open(textOf(operation));
}

void ZavoSim::setReplyDelay(const char* device, int64_t delayMs) {
  SimLibrary::instance().scripts().setReplyDelay(textOf(device), delayMs);
}

void ZavoSim::registerWatchdog(const char* device, const char* property) {
  SimLibrary::instance().scripts().registerWatchdog(textOf(device), textOf(property));
}

void ZavoSim::setWatchdogKeeps(const char* device, bool keeps) {
  SimLibrary::instance().scripts().setWatchdogKeeps(textOf(device), keeps);
}

void ZavoSim::pseudo(const char* device, const char* property, const kivData& tags) {
  SimLibrary::instance().pseudo(textOf(device), textOf(property), tags);
}

bool ZavoSim::settle() {
  return SimLibrary::instance().settle();
}

std::vector<SimCall> ZavoSim::calls() {
  return SimLibrary::instance().calls();
}

void ZavoSim::keepCalls(bool keep) {
  SimLibrary::instance().keepCalls(keep);
}

SimHolds ZavoSim::stepHolds() {
  return SimLibrary::instance().stepHolds();
}

std::vector<SimSetRequest> ZavoSim::setRequests() {
  return SimLibrary::instance().setRequests();
}

std::vector<signed char> ZavoSim::token() {
  return SimLibrary::instance().token();
}

void ZavoSim::reset() {
  // Destroying the singleton stops its thread. Gates should be opened first, as hold asks.
  SimLibrary::destroy();
}
