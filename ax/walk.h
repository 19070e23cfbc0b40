// What the two tree walks ("elements" and "find") share: the queue, the expansion rule and
// batched reads.
#pragma once

#include <array>
#include <cstddef>
#include <deque>
#include <span>
#include <string_view>
#include <vector>

#include "ax/ax.h"
#include "ax/labels.h"

namespace deskhand::ax {

// No node deeper than 30 is ever read: expansion stops at depth 29.
inline constexpr int kDeepestExpandedDepth = 29;

// What lies below a secure text field is its own business: it is never walked.
inline bool expands(int depth, std::string_view role) {
  return depth <= kDeepestExpandedDepth && role != kSecureTextField;
}

// Elements smaller than 2 x 2 points (or of unknown size) are not listed; their children are.
inline bool bigEnough(platform::Size size) { return size.w >= 2 && size.h >= 2; }

// Attributes of one element read in one round trip. Only attributes the walk is certain to read
// at this node are added, so the batch costs exactly what single reads would.
class Batch {
 public:
  // The index of name's value in what read returns.
  std::size_t add(std::string_view name) {
    names_[count_] = name;
    return count_++;
  }
  std::vector<Value> read(Platform& os, const Element& element) const {
    if (count_ == 0) return {};
    std::vector<Value> values = os.ax.copyAttributes(element, std::span(names_.data(), count_));
    values.resize(count_);  // a backend that answers short leaves the rest absent
    return values;
  }

 private:
  std::array<std::string_view, 6> names_;
  std::size_t count_ = 0;
};

// The walk's first-in first-out queue. A deque grows in small blocks and gives them back as
// the walk moves on: one contiguous buffer would make large allocations that cost the heap
// more than the walk's own work. A walk takes at most maxTaken entries, in the order they were
// pushed, so an entry pushed after maxTaken others would never be taken: it is not kept.
template <typename Entry>
class WalkQueue {
 public:
  explicit WalkQueue(std::size_t maxTaken) : room_(maxTaken) {}

  bool empty() const { return entries_.empty(); }
  Entry take() {
    Entry entry = std::move(entries_.front());
    entries_.pop_front();
    return entry;
  }
  template <typename... Args>
  void push(Args&&... args) {
    if (room_ == 0) return;
    --room_;
    entries_.push_back(Entry{std::forward<Args>(args)...});
  }
  // Every item of an "AXChildren" value in order, each with the same further fields; an item
  // that is not an element goes in as an empty handle, whose reads fail.
  template <typename... Fields>
  void pushChildren(const Value& children, const Fields&... fields) {
    const Value::Array* items = children.array();
    if (items == nullptr) return;
    for (const Value& item : *items) {
      if (room_ == 0) return;
      push(asElement(item), fields...);
    }
  }

 private:
  std::deque<Entry> entries_;
  std::size_t room_;
};

}  // namespace deskhand::ax
