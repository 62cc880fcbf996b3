#ifndef HARNWICK_QELLINKEDELEMENTS_H
#define HARNWICK_QELLINKEDELEMENTS_H

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "DpIdentifier.hxx"

// The elements linked to one address, each with the count it added to the
// address mapping (1, or its number of sons), so that removing an element
// takes away exactly what it added.
class qelLinkedElements {
 public:
  void add(const DpIdentifier& id, int32_t count) { m_elements.emplace_back(id, count); }

  // What the element added; none when it is not linked. It is linked no more.
  std::optional<int32_t> remove(const DpIdentifier& id) {
    const auto found = std::find_if(m_elements.begin(), m_elements.end(),
                                    [&id](const auto& element) { return element.first == id; });
    if (found == m_elements.end()) return std::nullopt;
    const int32_t count = found->second;
    m_elements.erase(found);
    return count;
  }

  // The largest count of one element; 0 without elements.
  int32_t largest() const {
    int32_t count = 0;
    for (const auto& element : m_elements) count = std::max(count, element.second);
    return count;
  }

 private:
  std::vector<std::pair<DpIdentifier, int32_t>> m_elements;
};

#endif
