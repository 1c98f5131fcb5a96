// A list of texts with one selected item, as a hidden list box keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace glimmer {

class TextList {
  public:
    // Empties the list; nothing stays selected.
    void Clear() {
        items_.clear();
        selection_ = -1;
    }
    void Add(std::string_view text) { items_.emplace_back(text); }
    // Selects item index; an index that names no item selects none (-1).
    void Select(std::int32_t index) { selection_ = index >= 0 && index < Count() ? index : -1; }
    std::int32_t Selection() const { return selection_; }
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    const std::string &Item(std::int32_t index) const { return items_.at(index); }
    // The selected item's text; empty when none is selected.
    std::string SelectedText() const { return selection_ < 0 ? std::string() : items_[selection_]; }

  private:
    std::vector<std::string> items_;
    std::int32_t selection_ = -1;
};

} // namespace glimmer
