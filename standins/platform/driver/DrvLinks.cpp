/*
 * Implements the answer objects that the platform calls back during Manager::dispatch.
 * InternalLink counts connect answers, which connectInternals waits on, passes first values to
 * firstValue and later hotlinks to laterValue. OutputLink passes each hotlinked change to
 * outputChanged. Echoes holds the framework's own writes that are expected back, and EchoGuard
 * drops one when that write's answer carries an error.
 */
#include "DrvLinks.hxx"

#include <algorithm>

#include "DrvFramework.hxx"

void Echoes::expect(const DpIdentifier& id, std::shared_ptr<const Variable> value) {
  expected_.emplace_back(id, std::move(value));
}

bool Echoes::consume(const DpIdentifier& id, const Variable& value) {
  // Takes the first entry with the same identifier and an equal value, and only that one. Two
  // identical writes are therefore expected back twice.
  const auto found = std::find_if(expected_.begin(), expected_.end(), [&](const auto& echo) {
    return echo.first == id && echo.second->isEqual(value);
  });
  if (found == expected_.end()) return false;
  expected_.erase(found);
  return true;
}

void EchoGuard::callBack(DpMsgAnswer& answer) {
  for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
    if (!answer.getGroup(g)->getErrorPtr()) continue;
    // The weak pointer yields nothing once the echo list is gone, and only one echo is dropped
    // however many groups carry errors.
    if (const auto echoes = echoes_.lock()) echoes->consume(id_, *value_);
    return;
  }
}

void InternalLink::hotLinkCallBack(DpMsgAnswer& answer) {
  // Counted per answer, errors included, so the start-up wait on answers() can finish even when a
  // connection failed.
  ++answers_;
  for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
    const AnswerGroup& group = *answer.getGroup(g);
    if (const ErrClass* error = group.getErrorPtr()) {
      // An error group is reported, and its items are not read.
      framework_.connectFailed(error->getErrorText(error->getErrorId()));
      continue;
    }
    for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) {
      const DpVCItem& item = *group.getItem(i);
      framework_.firstValue(item.getDpIdentifier(), item.getValuePtr());
    }
  }
}

void InternalLink::hotLinkCallBack(DpHLGroup& group) {
  for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) {
    const DpVCItem& item = *group.getItem(i);
    framework_.laterValue(item.getDpIdentifier(), item.getValuePtr());
  }
}

void OutputLink::hotLinkCallBack(DpHLGroup& group) {
  for (uint32_t i = 0; i < group.getNumberOfItems(); ++i) {
    const DpVCItem& item = *group.getItem(i);
    framework_.outputChanged(item.getDpIdentifier(), item.getValuePtr());
  }
}
