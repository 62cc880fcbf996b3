// Stand-in for the platform's messages as the answer and hotlink callbacks see them.
//
// `DpMsg` is the message a hotlink arrives with (a value change); `DpMsgAnswer` is the
// answer to one request, made of groups of items, each group possibly carrying an
// error. `DpHLGroup` holds the items of one hotlink. Items are identifier/value pairs
// and own their values.
//
// The message kinds 19, 26 and 29 are the platform's; the others are the stand-in's.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DpIdentifier.hxx"
#include "ErrClass.hxx"
#include "Variable.hxx"

enum DpMsgType : int32_t {
  DP_MSG_ANSWER = 1,
  DP_MSG_CONNECT = 19,
  DP_MSG_DISCONNECT = 20,
  DP_MSG_COMPLEX_VC = 26,      // value change: sets, timed sets and the hotlinks they cause
  DP_MSG_SIMPLE_REQUEST = 29,  // get
  DP_MSG_FILTER_REQUEST = 31,  // query
};

class DpMsg {
 public:
  explicit DpMsg(DpMsgType type) : type_(type) {}
  virtual ~DpMsg();
  DpMsgType isA() const { return type_; }

 private:
  DpMsgType type_;
};

// One identifier and its value (null for an item without value). The receiver of a
// message may hand its groups, items and values on as plain pointers.
class DpVCItem {
 public:
  DpVCItem(const DpIdentifier& id, const Variable* value)
      : id_(id), value_(value ? value->clone() : nullptr) {}
  const DpIdentifier& getDpIdentifier() const { return id_; }
  const Variable* getValuePtr() const { return value_.get(); }
  Variable* getValuePtr() { return value_.get(); }

 private:
  DpIdentifier id_;
  std::unique_ptr<Variable> value_;
};

// Ordered items; `appendItem` copies the value.
class DpVCItemList {
 public:
  void appendItem(const DpIdentifier& id, const Variable* value) { items_.emplace_back(id, value); }
  uint32_t getNumberOfItems() const { return static_cast<uint32_t>(items_.size()); }
  // The item at `index` (from 0), or null outside the list.
  const DpVCItem* getItem(uint32_t index) const { return index < items_.size() ? &items_[index] : nullptr; }
  DpVCItem* getItem(uint32_t index) { return index < items_.size() ? &items_[index] : nullptr; }

 private:
  std::vector<DpVCItem> items_;
};

class DpHLGroup : public DpVCItemList {};

class AnswerGroup : public DpVCItemList {
 public:
  AnswerGroup() = default;
  explicit AnswerGroup(const ErrClass& error) : error_(std::make_unique<ErrClass>(error)) {}
  // The group's error, or null when the group carries none.
  const ErrClass* getErrorPtr() const { return error_.get(); }

 private:
  std::unique_ptr<ErrClass> error_;
};

class DpMsgAnswer : public DpMsg {
 public:
  explicit DpMsgAnswer(DpMsgType answerOn) : DpMsg(DP_MSG_ANSWER), answerOn_(answerOn) {}
  // The kind of request this message answers.
  DpMsgType isAnswerOn() const { return answerOn_; }

  // Appends a group and returns it for filling.
  AnswerGroup& appendGroup(AnswerGroup group = AnswerGroup());
  uint32_t getNumberOfGroups() const { return static_cast<uint32_t>(groups_.size()); }
  // The group at `index` (from 0), or null outside the answer.
  const AnswerGroup* getGroup(uint32_t index) const {
    return index < groups_.size() ? groups_[index].get() : nullptr;
  }
  AnswerGroup* getGroup(uint32_t index) { return index < groups_.size() ? groups_[index].get() : nullptr; }

 private:
  DpMsgType answerOn_;
  std::vector<std::unique_ptr<AnswerGroup>> groups_;
};
