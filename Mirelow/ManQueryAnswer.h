// The platform's answer object of one query. The platform owns it once it has taken
// the query; a query given up (time-out, stop) detaches it from its `ManParser`, so
// that an answer arriving later finds nobody and is dropped.
#pragma once

#include "WaitForAnswer.hxx"

class ManParser;

class ManQueryAnswer : public WaitForAnswer {
 public:
  explicit ManQueryAnswer(ManParser& parser) : m_Parser(&parser) {}

  void callBack(DpMsgAnswer& answer) override;
  void detach() { m_Parser = nullptr; }

 private:
  ManParser* m_Parser;
};
