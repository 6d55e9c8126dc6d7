// A file's classic cross-reference tables read where they stand: entries
// found by counting, through incremental updates, and anything that is not
// exactly as the format says refused, for QPDF to read instead.
#include "view/classic_xref.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

using lumbrel::ClassicXref;
using lumbrel::XrefEntry;

// An entry line of the table: 20 bytes.
std::string entry_line(long long offset, int generation, char kind) {
    char line[32];
    std::snprintf(line, sizeof line, "%010lld %05d %c \n", offset, generation, kind);
    return line;
}

// A file of `objects` (numbered from 1) with a classic table, `trailer_extra`
// in its trailer.
std::string classic_file(const std::vector<std::string>& objects,
                         const std::string& trailer_extra = {}) {
    std::string file = "%PDF-1.4\n";
    std::vector<long long> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(static_cast<long long>(file.size()));
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n" + entry_line(0, 65535, 'f');
    for (long long offset : offsets) file += entry_line(offset, 0, 'n');
    file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " +
            trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return file;
}

// The offset the file's last "startxref" states.
long long last_table(const std::string& file) {
    const std::size_t at = file.rfind("startxref");
    return std::stoll(file.substr(at + 9));
}

// `file` with an update appended: object `number` rewritten as `object`,
// object `freed` (when not 0) freed.
std::string updated(const std::string& file, int number, const std::string& object, int freed = 0,
                    const std::string& trailer_extra = {}) {
    std::string out = file;
    const long long offset = static_cast<long long>(out.size());
    out += std::to_string(number) + " 0 obj\n" + object + "\nendobj\n";
    const std::size_t xref = out.size();
    out += "xref\n0 1\n" + entry_line(0, 65535, 'f') + std::to_string(number) + " 1\n" +
           entry_line(offset, 0, 'n');
    if (freed) out += std::to_string(freed) + " 1\n" + entry_line(0, 1, 'f');
    out += "trailer\n<< /Size 9 /Root 1 0 R /Prev " + std::to_string(last_table(file)) + " " +
           trailer_extra + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

const std::vector<std::string> kObjects = {
    "<< /Type /Catalog /Pages 2 0 R >>",
    "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>",
};

// Whether `file` at `entry` starts object `number`.
bool starts_object(const std::string& file, const std::optional<XrefEntry>& entry, int number) {
    return entry &&
           file.compare(static_cast<std::size_t>(entry->offset), std::to_string(number).size() + 6,
                        std::to_string(number) + " 0 obj") == 0;
}

TEST(ClassicXref, FindsEachObjectByCounting) {
    const std::string file = classic_file(kObjects);
    const std::optional<ClassicXref> xref = ClassicXref::read(file);
    ASSERT_TRUE(xref);
    for (int number = 1; number <= 3; ++number)
        EXPECT_TRUE(starts_object(file, xref->entry(number), number)) << number;
    EXPECT_FALSE(xref->entry(0));  // the free head of the list
    EXPECT_FALSE(xref->entry(4));  // past the table
    EXPECT_FALSE(xref->damaged());
    EXPECT_EQ(xref->entries(), 4);
    EXPECT_NE(xref->trailer().find("/Root 1 0 R"), std::string_view::npos);
}

// An update's table is read first, then the older one along /Prev: a
// rewritten object is found where the update put it, a freed one is gone.
TEST(ClassicXref, TheNewestTableDecides) {
    const std::string original = classic_file(kObjects);
    const std::string file = updated(original, 3, "<< /Type /Page /Parent 2 0 R >>", 2);
    const std::optional<ClassicXref> xref = ClassicXref::read(file);
    ASSERT_TRUE(xref);
    EXPECT_EQ(xref->entry(3)->offset, static_cast<long long>(original.size()));
    EXPECT_TRUE(starts_object(file, xref->entry(3), 3));
    EXPECT_FALSE(xref->entry(2));
    EXPECT_TRUE(starts_object(file, xref->entry(1), 1));
    EXPECT_NE(xref->trailer().find("/Prev"), std::string_view::npos);
}

TEST(ClassicXref, RefusesWhatIsNotAClassicTable) {
    const std::string file = classic_file(kObjects);
    std::string junk_first = " " + file;
    std::string stream_table = file;
    stream_table.replace(stream_table.rfind("xref\n0 "), 4, "9 0 obj");
    std::string looping = updated(file, 3, "<< /Type /Page >>");
    const std::string prev = "/Prev " + std::to_string(last_table(file));
    looping.replace(looping.rfind(prev), prev.size(),
                    "/Prev " + std::to_string(last_table(looping)));
    struct Case {
        const char* name;
        std::string file;
    };
    const Case cases[] = {
        {"not starting with the header", junk_first},
        {"a cross-reference stream", stream_table},
        {"a hybrid file", updated(file, 3, "<< /Type /Page >>", 0, "/XRefStm 12")},
        {"/Prev looping back", looping},
        {"no startxref", file.substr(0, file.rfind("startxref"))},
        {"a table cut off", file.substr(0, file.rfind("trailer") - 30) + "trailer\n<< >>\n" +
                                file.substr(file.rfind("startxref"))},
    };
    for (const Case& c : cases) EXPECT_FALSE(ClassicXref::read(c.file)) << c.name;
}

// An entry not as the format says is no entry, and says the table is
// damaged.
TEST(ClassicXref, ADamagedEntryIsNoEntry) {
    std::string file = classic_file(kObjects);
    const std::size_t second = file.rfind("xref\n0 ") + 7 + 2 + 20 * 2;  // object 2's entry
    file[second + 3] = 'x';
    const std::optional<ClassicXref> xref = ClassicXref::read(file);
    ASSERT_TRUE(xref);
    EXPECT_TRUE(xref->entry(1));
    EXPECT_FALSE(xref->damaged());
    EXPECT_FALSE(xref->entry(2));
    EXPECT_TRUE(xref->damaged());
}

}  // namespace
