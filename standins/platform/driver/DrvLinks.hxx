// The framework's answer objects on the platform: the connections of the driver's
// internal elements and of the elements with output addresses, and the guard that
// keeps the framework's own writes from coming back as output writes. Internal to
// the stand-in.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "DpIdentifier.hxx"
#include "WaitForAnswer.hxx"

class DrvFramework;

// Per element, how many of the framework's own writes are still to come back as a
// hotlink of its output connection.
class EchoCounts {
 public:
  void expect(const DpIdentifier& id);
  // True (and one fewer expected) when a hotlink of `id` is such a write.
  bool consume(const DpIdentifier& id);

 private:
  std::vector<std::pair<DpIdentifier, int>> counts_;
};

// Answers the framework's write of one element: a write that the platform refused
// with an error brings no hotlink, so it is no longer expected.
class EchoGuard : public WaitForAnswer {
 public:
  EchoGuard(std::weak_ptr<EchoCounts> counts, const DpIdentifier& id) : counts_(std::move(counts)), id_(id) {}
  void callBack(DpMsgAnswer& answer) override;

 private:
  std::weak_ptr<EchoCounts> counts_;
  DpIdentifier id_;
};

// Connections of internal elements, one identifier each: the connect answer carries
// the first value, hotlinks the later ones.
class InternalLink : public HotLinkWaitForAnswer {
 public:
  explicit InternalLink(DrvFramework& framework) : framework_(framework) {}
  void hotLinkCallBack(DpMsgAnswer& answer) override;
  void hotLinkCallBack(DpHLGroup& group) override;
  size_t answers() const { return answers_; }

 private:
  DrvFramework& framework_;
  size_t answers_ = 0;
};

// Connections of elements with output addresses, one identifier each.
class OutputLink : public HotLinkWaitForAnswer {
 public:
  explicit OutputLink(DrvFramework& framework) : framework_(framework) {}
  void hotLinkCallBack(DpHLGroup& group) override;

 private:
  DrvFramework& framework_;
};
