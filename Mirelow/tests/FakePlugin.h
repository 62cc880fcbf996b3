// Plug-in objects of the tests' own, where the stand-in plug-in cannot show what the
// queue and the sender do: files with a given size and `extend` answer, parsers that
// report their deletion, and a network object with scripted outcomes.
#pragma once

#include <atomic>
#include <functional>
#include <utility>
#include <vector>

#include "yundlib.h"

class FakeFile : public oManFile {
 public:
  explicit FakeFile(const char* fileName, int32_t fileSize = 1) {
    name = fileName;
    size = fileSize;
  }
  void open(bool) override {}
  void close() override {}
  void discard() override {}
  void reopen() override {}
  bool extend(int32_t first, int32_t last) override {
    extended = {first, last};
    return extendAnswer;
  }

  bool extendAnswer = false;
  std::pair<int32_t, int32_t> extended{-1, -1};  // the range last asked for
};

class FakeParser : public oManParser {
 public:
  FakeParser(iManSettings* settings, iManArchive* archive, std::atomic<int>* deletions = nullptr)
      : oManParser(settings, archive), m_Deletions(deletions) {}
  ~FakeParser() override {
    if (m_Deletions != nullptr) ++*m_Deletions;
  }
  oManParser* newItem(oManFile* file) override {
    auto* item = new FakeParser(settings, archive, m_Deletions);
    item->files.emplace_back(file);
    return item;
  }
  void begin(bool) override {}
  void take(const DynVar*) override {}

  FakeFile& addFile(const char* name, int32_t size = 1) {
    files.emplace_back(new FakeFile(name, size));
    return static_cast<FakeFile&>(*files.back());
  }

 private:
  std::atomic<int>* m_Deletions;
};

// Each send runs the next scripted outcome (a throw, or nothing for a good send) and
// records the back-off it was given.
class FakeNet : public oManNet {
 public:
  using Outcome = std::function<void()>;
  explicit FakeNet(std::vector<Outcome> outcomes) : m_Outcomes(std::move(outcomes)) {}
  void send(oManParser*, bool, int32_t backoffMs) override {
    backoffs.push_back(backoffMs);
    const size_t next = sends++;
    if (next < m_Outcomes.size() && m_Outcomes[next]) m_Outcomes[next]();
  }

  std::vector<int32_t> backoffs;  // read after the sender has ended
  std::atomic<size_t> sends{0};

 private:
  std::vector<Outcome> m_Outcomes;
};
