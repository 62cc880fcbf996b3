// The framework's answer objects on the platform: the connections of the driver's
// internal elements and of the elements with output addresses, and the guard that
// keeps the framework's own writes from coming back as output writes. Internal to
// the stand-in.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "DpIdentifier.hxx"
#include "Variable.hxx"
#include "WaitForAnswer.hxx"

class DrvFramework;

// The framework's own writes of elements with an output connection that are still to
// come back as a hotlink there, each with the value as the element holds it. A hotlink
// is told apart by its value, so another manager's write that comes first still is an
// output value.
class Echoes {
 public:
  void expect(const DpIdentifier& id, std::shared_ptr<const Variable> value);
  // True (and no longer expected) when `value` of `id` is such a write.
  bool consume(const DpIdentifier& id, const Variable& value);

 private:
  std::vector<std::pair<DpIdentifier, std::shared_ptr<const Variable>>> expected_;
};

// Answers the framework's write of one element: a write that the platform refused
// with an error brings no hotlink, so it is no longer expected.
class EchoGuard : public WaitForAnswer {
 public:
  EchoGuard(std::weak_ptr<Echoes> echoes, const DpIdentifier& id, std::shared_ptr<const Variable> value)
      : echoes_(std::move(echoes)), id_(id), value_(std::move(value)) {}
  void callBack(DpMsgAnswer& answer) override;

 private:
  std::weak_ptr<Echoes> echoes_;
  DpIdentifier id_;
  std::shared_ptr<const Variable> value_;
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
