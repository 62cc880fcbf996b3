// The datapoint store behind the stand-in's manager calls: datapoints with typed
// elements, each with the `_original` config (value, source time, status bits), and
// aliases of elements.
//
// Numbering: one system (number 1, name "System1"); datapoints are numbered from 1 in
// the order they are made, and a datapoint's type number is its own number (the store
// has no datapoint types). A datapoint's root element ("dp." or "dp") is element 0,
// the others are numbered from 1 in the order they are made; elements between the
// root and a leaf are records without value.
//
// Names: "[System1:]dp[.path][:_original[.[detail].attribute]]", attribute `_value` or
// `_stime`. Without config the identifier names the element (config and attribute 0)
// and reads as its value.
//
// Every write also archives the value: each element keeps its values with their
// source times, in time order, for the value archive's queries (ValueArchive.hxx). A
// loaded file's initial values are not archived; its history values are, kept for good.
//
// The text file format is described in README.md. Not thread-safe by itself: the
// platform guards it (see Platform.hxx).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ArchivedValues.hxx"
#include "DpElementType.hxx"
#include "DpIdentifier.hxx"
#include "RegularFile.hxx"
#include "TimeVar.hxx"

enum DpWriteResult : int32_t {
  DP_WRITE_OK = 0,
  DP_WRITE_NO_ELEMENT = 1,   // no such element, or a record
  DP_WRITE_WRONG_TYPE = 2,   // the value does not convert to the element's type
  DP_WRITE_NOT_A_VALUE = 3,  // the identifier names the source time, which is not written directly
};

class DpStore {
 public:
  static constexpr int32_t SYSTEM_NUMBER = 1;
  static constexpr const char* SYSTEM_NAME = "System1";

  DpStore() = default;
  // A copy of every element, value and record of loaded files: a load is staged on one.
  DpStore(const DpStore& other);
  DpStore(DpStore&&) = default;
  DpStore& operator=(DpStore&&) = default;

  // Makes an element (and its datapoint and records on the way) with the type's
  // default value and source time 0. Throws std::invalid_argument for a bad name, an
  // element type the store does not carry, or an element that exists already.
  DpIdentifier addElement(const CharString& name, DpElementType type);
  // Throws std::invalid_argument for an unknown element or an alias in use.
  void addAlias(const CharString& alias, const CharString& elementName);
  void clear();

  // Adds what the file or text describes, whole or not at all; throws std::runtime_error
  // with "<source>:<line>: <reason>" at the first fault (the store stays as it was), or
  // with "<path>: <reason>" for a file that cannot be read, is no regular file or is
  // larger than MAX_FILE_SIZE. A file that does not load is not counted as loaded.
  static constexpr size_t MAX_FILE_SIZE = 64 << 20;
  void loadFile(const char* path);
  // As `loadFile`, unless this store has already loaded that file (by any path) since
  // it was made or cleared: a project's store that a demo loaded itself is not loaded
  // again when the manager's start loads it. False when it was skipped.
  bool loadFileOnce(const char* path);
  void loadText(const std::string& text, const char* source);

  bool getId(const char* name, DpIdentifier& id) const;
  // The element name ("dp.path"), with ":_original.._value" or ":_original.._stime"
  // when the identifier names an attribute.
  bool getName(const DpIdentifier& id, CharString& name) const;
  // The element name for an alias.
  bool getAliasName(const CharString& alias, CharString& name) const;
  bool getElementType(const DpIdentifier& id, DpElementType& type) const;
  // True when both identifiers name the same element (attributes aside).
  static bool sameElement(const DpIdentifier& a, const DpIdentifier& b);

  // A copy of what the identifier names (value or source time); null for an unknown
  // identifier or a record.
  std::unique_ptr<Variable> read(const DpIdentifier& id) const;
  std::unique_ptr<Variable> read(const char* name) const;
  // DP_WRITE_OK when `write` would take the value.
  DpWriteResult check(const DpIdentifier& id, const Variable& value) const;
  // Converts the value to the element's type (numbers between each other, lists
  // element by element) and stores it with the source time.
  DpWriteResult write(const DpIdentifier& id, const Variable& value, const TimeVar& sourceTime);
  // As above; a value of the element's type is kept itself, shared: it is never changed.
  DpWriteResult write(const DpIdentifier& id, std::shared_ptr<const Variable> value,
                      const TimeVar& sourceTime);
  // `value` as `write` converts it for an element of the value type `target`; null
  // when it does not convert.
  static std::unique_ptr<Variable> converted(const Variable& value, VariableType target);
  uint64_t getStatus(const DpIdentifier& id) const;
  void setStatus(const DpIdentifier& id, uint64_t bits);

  static const char* writeResultText(DpWriteResult result);

  // The bounds below hold the values written while the programs run, so that memory stays
  // flat while values flow; the history a project is loaded with (`archive`) is kept whole
  // besides them, bounded by its file's size.
  // The most values an element keeps archived; beyond, the oldest go.
  static constexpr size_t MAX_ARCHIVED = 100000;
  // The most values the whole archive keeps unless set otherwise (the project's setting
  // MAX_ARCHIVED_VALUES_KEY of the section "general"): some 175 MB. Beyond, the values
  // archived first go first, each as its element's oldest; the first time, one error
  // (code ARCHIVE_BOUND_ERROR) says so.
  static constexpr size_t DEFAULT_MAX_ARCHIVED_VALUES = 1000000;
  // The largest bound the project's setting may give, the same on every system.
  static constexpr uint32_t MAX_ARCHIVED_VALUES_SETTING = UINT32_MAX;
  static constexpr const char* MAX_ARCHIVED_VALUES_KEY = "archiveMaxValues";
  static constexpr int32_t ARCHIVE_BOUND_ERROR = 102;
  // Values beyond the new bound go at once; `clear` restores the default.
  void setMaxArchivedValues(size_t count);
  size_t maxArchivedValues() const { return maxArchivedValues_; }
  // The values written while running that are archived over all elements: those the bound
  // counts.
  size_t archivedValues() const { return archivedValues_; }
  // The element's archived values, oldest first; null for an unknown identifier or
  // a record.
  const ArchivedValues* archived(const DpIdentifier& id) const;
  // Whether `write` archives the values it stores: on, and again after `clear`; off
  // only for a benchmark of a driver's road, which is to measure the driver.
  void keepArchive(bool keep) { keepArchive_ = keep; }
  // Archives a value at `time` without changing the element's current value, as a store
  // file's history line does: kept for good, outside both bounds. The value must be of the
  // element's type. Throws std::invalid_argument otherwise.
  void archive(const DpIdentifier& id, const Variable& value, const TimeVar& time);
  // The element's display format ("" when none was given).
  CharString getFormat(const DpIdentifier& id) const;
  // Throws std::invalid_argument for an unknown element.
  void setFormat(const DpIdentifier& id, const CharString& format);

 private:
  // A project has an element per address: an element keeps what most of them have, so
  // that the datapoint's deque holds seven to a block.
  struct Element {
    // Its key in the datapoint's `byPath`, whose nodes stay where they are; its name is the
    // datapoint's, a dot and the path.
    const std::string* path = nullptr;
    DpElementType type;
    uint32_t ordered = 0;  // entries of `archiveOrder_` naming this element
    // Never changed once stored: the newest archived value and a request's record
    // share it.
    std::shared_ptr<const Variable> value;
    TimeVar sourceTime;
    uint64_t status = 0;
    ArchivedValues archived;
  };
  struct Datapoint {
    CharString name;
    // Indexed by element number. A deque: a datapoint with an element per address
    // grows without moving its elements or keeping twice their room.
    std::deque<Element> elements;
    std::map<std::string, int32_t, std::less<>> byPath;
    // The display formats of the elements that have one, by element number.
    std::map<int32_t, CharString> formats;
  };

  // The number of the datapoint of that name, made when there is none.
  int32_t datapointOf(std::string_view name);
  const Element* find(const DpIdentifier& id) const;
  Element* find(const DpIdentifier& id);
  // The name of the element `id` finds.
  std::string nameOf(const DpIdentifier& id, const Element& element) const;
  // Points the datapoint's elements at their paths, as their copies are new.
  static void linkPaths(Datapoint& dp);
  struct ElementKey {
    int32_t dp;
    int32_t element;
  };
  // Adds the line's statement; an element whose history it adds to the first time since its
  // last sort goes into `historyAdded`.
  void loadLine(std::string_view line, std::vector<ElementKey>& historyAdded);
  // The element whose value `id` names; null with the reason in `result` otherwise.
  const Element* target(const DpIdentifier& id, DpWriteResult& result) const;
  // `write` of a shared value, archiving it only when `archived`.
  DpWriteResult store(const DpIdentifier& id, std::shared_ptr<const Variable> value,
                      const TimeVar& sourceTime, bool archived);

  // Archives a value of the element `key` names within both bounds.
  void archiveValue(ElementKey key, ArchivedValue value);
  // Drops the values archived first until the archive is within its bound.
  void keepWithinBound();
  // Drops the value archived first, as its element's oldest.
  void dropFirstArchived();
  // Takes the entries of values their elements dropped at MAX_ARCHIVED out of `archiveOrder_`.
  void compactArchiveOrder();
  Element& elementAt(ElementKey key) { return datapoints_[key.dp - 1].elements[key.element]; }

  // Number - 1. A deque: a datapoint stays where it is, as its elements point into its own index.
  std::deque<Datapoint> datapoints_;
  // Transparent, so that names are looked up without copies.
  std::map<std::string, int32_t, std::less<>> dpByName_;
  std::map<std::string, std::string> aliases_;
  // Device and inode of each file loaded.
  std::vector<FileIdentity> loadedFiles_;
  bool keepArchive_ = true;
  // An entry per archived value, naming its element, in the order archived. A value its
  // element drops at MAX_ARCHIVED leaves its entry behind: an element's entries beyond its
  // values are its first ones, skipped when they reach the front, taken out when they are
  // as many as the values.
  std::deque<ElementKey> archiveOrder_;
  size_t archivedValues_ = 0;
  size_t maxArchivedValues_ = DEFAULT_MAX_ARCHIVED_VALUES;
  bool archiveBoundLogged_ = false;
};
