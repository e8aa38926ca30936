#pragma once
// Locales the tests run the program in, compiled once per test process with
// localedef into a folder of their own (for LOCPATH), so that nothing of the
// system's locales is needed or changed.

#include <string>

namespace debit_credit {

// The folder holding ru_RU.KOI8-R, ru_RU.CP1251 and en_US.ISO-8859-1; empty
// when localedef (Debian's locales) could not make them.
const std::string& test_locale_path();

} // namespace debit_credit
