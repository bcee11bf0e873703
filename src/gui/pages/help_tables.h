// The two tables of the Help page: "Basic" (operators, wildcards, keyboard and mouse) and "Search
// Files" (examples of search texts and what they find). Each row is a pair of panels; the texts that
// have a key follow the language, the others (the operators, the example search texts) are fixed.
#pragma once

class QWidget;

namespace quelstor {
class UiText;
}

namespace quelstor::gui {

// Fills the two pages with their rows, in the built-in English texts.
void BuildHelpTables(QWidget* basic_page, QWidget* search_page);

// Puts the current texts onto every keyed panel below `root`.
void ApplyHelpTexts(QWidget* root, const UiText& texts);

}  // namespace quelstor::gui
