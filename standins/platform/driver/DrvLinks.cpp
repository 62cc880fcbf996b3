#include "DrvLinks.hxx"

#include <algorithm>

#include "DrvFramework.hxx"

void EchoCounts::expect(const DpIdentifier& id) {
  const auto found = std::find_if(counts_.begin(), counts_.end(), [&](const auto& count) { return count.first == id; });
  if (found == counts_.end()) {
    counts_.emplace_back(id, 1);
  } else {
    ++found->second;
  }
}

bool EchoCounts::consume(const DpIdentifier& id) {
  const auto found = std::find_if(counts_.begin(), counts_.end(), [&](const auto& count) { return count.first == id; });
  if (found == counts_.end()) return false;
  if (--found->second == 0) counts_.erase(found);
  return true;
}

void EchoGuard::callBack(DpMsgAnswer& answer) {
  for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
    if (!answer.getGroup(g)->getErrorPtr()) continue;
    if (const auto counts = counts_.lock()) counts->consume(id_);
    return;
  }
}

void InternalLink::hotLinkCallBack(DpMsgAnswer& answer) {
  ++answers_;
  for (uint32_t g = 0; g < answer.getNumberOfGroups(); ++g) {
    const AnswerGroup& group = *answer.getGroup(g);
    if (const ErrClass* error = group.getErrorPtr()) {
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
