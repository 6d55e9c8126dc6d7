/*
 * Turns what a reader types in the page counter into a page from 0, and builds a page's label text
 * from a label style, prefix and number. page_named matches numbers first and labels second.
 * page_label_text hands the number to roman or letters by style.
 */
#include "view/go_to_page.h"

namespace lumbrel {

std::optional<int> page_named(const QString& typed, int count,
                              const std::function<QString(int)>& label_of) {
    const QString text = typed.trimmed();
    if (text.isEmpty() || count <= 0) return std::nullopt;
    bool is_number = false;
    const qlonglong number = text.toLongLong(&is_number);
    // A number in range wins over every label, so "3" means the third page even where another page
    // is labelled "3"; an out-of-range number is still tried as a label.
    if (is_number && number >= 1 && number <= count) return static_cast<int>(number - 1);
    for (int page = 0; page < count; ++page)
        if (label_of && label_of(page).compare(text, Qt::CaseInsensitive) == 0) return page;
    return std::nullopt;
}

namespace {

QString roman(long long number) {
    static const std::pair<int, const char*> digits[] = {
        {1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"},  {10, "X"},   {9, "IX"},  {5, "V"},    {4, "IV"},  {1, "I"}};
    QString text;
    for (const auto& [value, letters] : digits)
        for (; number >= value; number -= value) text += QLatin1String(letters);
    return text;
}

// A, B, ... Z, then AA, BB, ... ZZ, then AAA and so on.
QString letters(long long number) {
    // For 28: repeat = 27 / 26 + 1 = 2 and the letter is 'A' + 27 % 26 = 'B', giving "BB".
    const long long repeat = (number - 1) / 26 + 1;
    return QString(static_cast<qsizetype>(repeat),
                   QChar(u'A' + static_cast<char16_t>((number - 1) % 26)));
}

}  // namespace

QString page_label_text(const QString& style, const QString& prefix, long long number) {
    // Numbers a label cannot show (none, or absurdly long as letters or
    // numerals) leave the prefix alone.
    if (number < 1 || number > 100000) return prefix;
    if (style == QLatin1String("D")) return prefix + QString::number(number);
    if (style == QLatin1String("R")) return prefix + roman(number);
    if (style == QLatin1String("r")) return prefix + roman(number).toLower();
    if (style == QLatin1String("A")) return prefix + letters(number);
    if (style == QLatin1String("a")) return prefix + letters(number).toLower();
    return prefix;
}

}  // namespace lumbrel
