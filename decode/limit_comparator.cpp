/*
 * Judges a value text against high and low limit texts parsed with the user's decimal separator,
 * giving Pass, Fail or None, and keeps those limit texts usable. adaptLimitTexts swaps the other
 * separator for the user's, acceptLimitKey filters keystrokes, and the two timer methods restore
 * the last limit text that parsed. Parsing follows a changed locale only after refreshLocale runs,
 * as the constructor and adaptLimitTexts do.
 */
#include "decode/limit_comparator.h"

#include "decode/locale_number.h"
#include "decode/trimmed_text.h"

namespace {

// Replaces the first occurrence only: "1,5" with "," replaced by "." becomes "1.5".
void replaceFirst(std::string& text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
}

}  // namespace

LimitComparator::LimitComparator(const LocaleInfo& locale)
    : m_locale(locale), m_systemSeparatorText(locale.systemDecimalSeparator()) {
    refreshLocale();
}

void LimitComparator::refreshLocale() {
    m_decimalSeparatorText = m_locale.userDecimalSeparator();
    m_numberFormat = m_locale.userNumberFormat();
}

void LimitComparator::adaptLimitTexts() {
    refreshLocale();
    // Without a separator the replacement would delete the user's decimal point.
    if (m_decimalSeparatorText.empty()) return;
    const std::string_view other = m_decimalSeparatorText == "." ? "," : ".";
    replaceFirst(highText, other, m_decimalSeparatorText);
    replaceFirst(lowText, other, m_decimalSeparatorText);
}

double LimitComparator::toNumber(std::string_view text) const {
    return strToFloatDef(text, kConversionFailure, m_numberFormat.decimalSeparator);
}

bool LimitComparator::parses(std::string_view text) const {
    return toNumber(text) != kConversionFailure;
}

Verdict LimitComparator::judge(const std::string& ValueText) {
    // A limit that does not parse returns None and leaves the stored verdict and judge text as
    // they were.
    if (!parses(highText) || !parses(lowText)) return Verdict::None;
    Verdict v = Verdict::Fail;
    const double value = toNumber(ValueText);
    if (value != kConversionFailure) {
        const double high = toNumber(highText);
        const double low = toNumber(lowText);
        // Both bounds are inclusive: with low 1 and high 2, the values 1 and 2 both pass.
        if (low <= value && value <= high) v = Verdict::Pass;
    }
    m_verdict = v;
    m_judgeText = v == Verdict::Pass ? "pass" : "Fail";
    return v;
}

bool LimitComparator::acceptLimitKey(char key, std::string_view editText) const {
    const std::string_view system = trimmed(m_systemSeparatorText);
    // A second system separator is refused once the edit text already holds one.
    if (!system.empty() && key == system.front() && editText.find(key) != std::string_view::npos) {
        return false;
    }
    if (key == 8 || key == '\'' || key == '+' || key == '-' || key == '`') return true;
    if (key >= '0' && key <= '9') return true;
    return !m_decimalSeparatorText.empty() && key == m_decimalSeparatorText.front();
}

void LimitComparator::Timer1Timer() {
    if (!parses(highText)) highText = LastGoodHigh;
    LastGoodHigh = highText;
}

void LimitComparator::Timer4Timer() {
    if (!parses(lowText)) lowText = LastGoodLow;
    LastGoodLow = lowText;
}
