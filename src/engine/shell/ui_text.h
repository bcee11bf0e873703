// The UI text table: every translatable text of the program under an 8-character key ("vCap0010",
// "vHlp0020"). Whoever shows a text reads its current value at that moment, so a language change
// reaches everything shown afterwards.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quelstor {

struct UiTextEntry {
  const char* key;
  const char* text;
};

// Every key with its built-in English text, each key once.
const std::vector<UiTextEntry>& BuiltInUiTexts();

class UiText {
 public:
  UiText() { ResetLang(); }

  // Puts the built-in English text back under every key.
  void ResetLang();

  // The current text of a key; an unknown key gives the empty text.
  const std::string& Text(std::string_view key) const;

  // Sets the text of a known key; returns false (and changes nothing) for a key the table lacks.
  bool Set(std::string_view key, std::string text);

  bool HasKey(std::string_view key) const { return texts_.count(std::string(key)) != 0; }

 private:
  std::unordered_map<std::string, std::string> texts_;
};

}  // namespace quelstor
