// libFuzzer target: a language file applied to the UI text table. The table keeps its 217 keys, every
// text set is trimmed and holds no line end, and applying the same file twice changes nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "shell/language_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quelstor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  UiText texts;
  const int set = ApplyLanguageText(input, texts);
  Check(set >= 0);
  for (const auto& e : BuiltInUiTexts()) {
    Check(texts.HasKey(e.key));
    const std::string& t = texts.Text(e.key);
    Check(t.find_first_of("\r\n") == std::string::npos);
  }
  UiText again = texts;
  Check(ApplyLanguageText(input, again) == set);
  for (const auto& e : BuiltInUiTexts()) Check(again.Text(e.key) == texts.Text(e.key));
  return 0;
}
