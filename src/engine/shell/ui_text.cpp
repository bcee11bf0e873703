/*
 * Keeps the current UI texts in a map filled from the built-in table.
 */
#include "shell/ui_text.h"

namespace quelstor {

void UiText::ResetLang() {
  texts_.clear();
  for (const auto& e : BuiltInUiTexts()) texts_[e.key] = e.text;
}

const std::string& UiText::Text(std::string_view key) const {
  // Static, so the reference returned for an unknown key stays valid.
  static const std::string kEmpty;
  auto it = texts_.find(std::string(key));
  return it == texts_.end() ? kEmpty : it->second;
}

bool UiText::Set(std::string_view key, std::string text) {
  // Looked up with find because operator[] would add an unknown key.
  auto it = texts_.find(std::string(key));
  if (it == texts_.end()) return false;
  it->second = std::move(text);
  return true;
}

}  // namespace quelstor
