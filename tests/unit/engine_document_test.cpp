// The window's side of an engine process: the conversation's frames, and
// one document's process as it crashes, hangs, is no longer wanted or is
// let go.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <csignal>
#include <cstring>
#include <thread>

#include "engine/engine_document.h"
#include "engine/engine_server.h"
#include "engine/protocol.h"
#include "engine_fixture.h"
#include "forms/form_pdf.h"
#include "pdf_fixtures.h"
#include "platform/child_process.h"
#include "platform/shared_memory.h"
#include "view/first_look.h"
#include "view/tiles.h"

using namespace lumbrel;
using namespace lumbrel::engine;
using lumbrel::testing::test_engine_launcher;

namespace {

QByteArray body_of(const QByteArray& frame) {
    return frame.mid(FRAME_HEADER_BYTES);
}

bool process_runs(std::int64_t id) {
    return id > 0 && ::kill(static_cast<pid_t>(id), 0) == 0;
}

// A document opened in an engine process that fails as `fault` says, with
// a short time limit.
OpenedDocument open_with(const QString& fault, const QByteArray& pdf, int limit_ms = 1500) {
    auto launcher = test_engine_launcher(fault);
    EngineSettings settings = launcher->settings();
    settings.request_limit_ms = limit_ms;
    launcher->set_settings(settings);
    EngineOpening opened =
        EngineDocument::open(std::make_shared<EngineDocument>(launcher), pdf, QString());
    EXPECT_TRUE(opened.document.has_value());
    return opened.document ? std::move(*opened.document) : OpenedDocument{};
}

// A long document in shared memory of this process, as the window hands a
// file to its engine.
struct LongDocument {
    QByteArray pdf = fixtures::make_pages(FIRST_LOOK_MIN_PAGES + 20);
    std::unique_ptr<SharedMemory> given;

    explicit LongDocument(std::uint64_t serial)
        : given(SharedMemory::create(shared_memory_name(current_process_id(), serial),
                                     static_cast<std::size_t>(pdf.size()))) {
        if (given)
            std::memcpy(given->data(), pdf.constData(), static_cast<std::size_t>(pdf.size()));
    }
    // Opened by `engine` as the window opens a file: at a first look.
    EngineOpening open_in(std::shared_ptr<EngineDocument> engine) const {
        const QByteArray& bytes = pdf;
        return EngineDocument::open(
            std::move(engine), *given, static_cast<std::size_t>(pdf.size()),
            [&bytes] { return bytes; }, QString(), MarkTaking::Leave, true);
    }
};

}  // namespace

TEST(EngineProtocol, EveryRequestReadsBackAsWritten) {
    Request open;
    open.op = Op::Open;
    open.memory_name = QStringLiteral("/lumbrel-1-2");
    open.byte_count = 1234;
    open.password = QStringLiteral("pässword");
    open.take_back_marks = true;
    open.first_look = true;
    open.expected_view_width = 1086;
    open.expected_pixel_ratio = 1.5;
    Request render;
    render.op = Op::Render;
    render.page = 7;
    render.page_pixels = QSize(900, 1200);
    render.part = QRect(10, 20, 256, 256);
    Request boxes;
    boxes.op = Op::TextBoxes;
    boxes.start = 5;
    boxes.length = 9;
    Request selection;
    selection.op = Op::Selection;
    selection.from = QPointF(1.5, 2.5);
    selection.to = QPointF(300, 400);
    Request find;
    find.op = Op::FindOnPage;
    find.needle = QStringLiteral("zebracorn");
    quint64 id = 1;
    for (Request r : {open, render, boxes, selection, find}) {
        r.id = ++id;
        const QByteArray frame = frame_request(r);
        ASSERT_EQ(frame_length(frame.constData()), quint32(frame.size() - FRAME_HEADER_BYTES));
        const std::optional<Request> back = read_request(body_of(frame));
        ASSERT_TRUE(back.has_value()) << int(r.op);
        EXPECT_EQ(back->op, r.op);
        EXPECT_EQ(back->id, r.id);
        EXPECT_EQ(back->memory_name, r.memory_name);
        EXPECT_EQ(back->byte_count, r.byte_count);
        EXPECT_EQ(back->password, r.password);
        EXPECT_EQ(back->take_back_marks, r.take_back_marks);
        EXPECT_EQ(back->first_look, r.first_look);
        EXPECT_EQ(back->expected_view_width, r.expected_view_width);
        EXPECT_EQ(back->expected_pixel_ratio, r.expected_pixel_ratio);
        EXPECT_EQ(back->page, r.page);
        EXPECT_EQ(back->page_pixels, r.page_pixels);
        EXPECT_EQ(back->part, r.part);
        EXPECT_EQ(back->start, r.start);
        EXPECT_EQ(back->length, r.length);
        EXPECT_EQ(back->from, r.from);
        EXPECT_EQ(back->to, r.to);
        EXPECT_EQ(back->needle, r.needle);
    }
}

TEST(EngineProtocol, AnswersReadBackAsWritten) {
    Answer opened;
    opened.id = 3;
    opened.ok = true;
    opened.open.outcome = OpenOutcome::Opened;
    opened.open.repaired = true;
    opened.open.document_memory_name = QStringLiteral("/lumbrel-9-1");
    opened.open.document_byte_count = 99;
    opened.open.sizes = {QSizeF(612, 792), QSizeF(595, 842)};
    MarkupRecord taken;
    taken.kind = MarkKind::Ink;
    taken.page = 1;
    taken.points = {QPointF(1, 2), QPointF(3, 4)};
    opened.open.editable_marks = {taken};
    opened.open.pages_with_fixed_marks = 2;
    const std::optional<Answer> open_back =
        read_answer(Op::Open, body_of(frame_answer(Op::Open, opened)));
    ASSERT_TRUE(open_back);
    EXPECT_EQ(open_back->open.sizes, opened.open.sizes);
    EXPECT_EQ(open_back->open.editable_marks, opened.open.editable_marks);
    EXPECT_EQ(open_back->open.pages_with_fixed_marks, 2);
    EXPECT_EQ(open_back->open.document_memory_name, opened.open.document_memory_name);
    EXPECT_TRUE(open_back->open.repaired);

    Answer found;
    found.id = 4;
    found.ok = true;
    found.hits = {{QRectF(1, 2, 3, 4)}, {QRectF(5, 6, 7, 8), QRectF(9, 10, 11, 12)}};
    const std::optional<Answer> found_back =
        read_answer(Op::FindOnPage, body_of(frame_answer(Op::FindOnPage, found)));
    ASSERT_TRUE(found_back);
    EXPECT_EQ(found_back->hits, found.hits);

    Answer links;
    links.id = 5;
    links.ok = true;
    OutlineEntry child{QStringLiteral("Child"), Destination{1, QPointF(0, 10)}, {}};
    links.navigation.outline = {{QStringLiteral("Top"), Destination{0, std::nullopt}, {child}}};
    links.navigation.links = {
        {PageLink{QRectF(0, 0, 10, 10), std::nullopt, QStringLiteral("https://example.com/")}}, {}};
    links.navigation.labels = {QStringLiteral("i"), QStringLiteral("1")};
    links.navigation.cut_short = true;
    const std::optional<Answer> links_back =
        read_answer(Op::Navigation, body_of(frame_answer(Op::Navigation, links)));
    ASSERT_TRUE(links_back);
    const Navigation& n = links_back->navigation;
    ASSERT_EQ(n.outline.size(), size_t(1));
    ASSERT_EQ(n.outline[0].children.size(), size_t(1));
    EXPECT_EQ(n.outline[0].children[0].title, QStringLiteral("Child"));
    EXPECT_EQ(n.outline[0].children[0].go_to->at, QPointF(0, 10));
    ASSERT_EQ(n.links.size(), size_t(2));
    EXPECT_EQ(n.links[0][0].uri, QStringLiteral("https://example.com/"));
    EXPECT_EQ(n.labels, links.navigation.labels);
    EXPECT_TRUE(n.cut_short);
}

// A broken conversation is refused, never believed: what is cut off, an
// unknown request, a list longer than its frame, a frame past the limit.
TEST(EngineProtocol, BrokenFramesAreRefused) {
    Request render;
    render.op = Op::Render;
    render.id = 1;
    const QByteArray body = body_of(frame_request(render));
    EXPECT_FALSE(read_request(body.left(body.size() - 3)));
    QByteArray unknown = body;
    unknown[0] = char(99);
    EXPECT_FALSE(read_request(unknown));
    Answer found;
    found.hits = {{QRectF(1, 2, 3, 4)}};
    QByteArray answer = body_of(frame_answer(Op::FindOnPage, found));
    // The count of hits (after the id and the flag) claims four billion.
    answer[9] = answer[10] = answer[11] = answer[12] = char(0xff);
    EXPECT_FALSE(read_answer(Op::FindOnPage, answer));
    const char too_long[FRAME_HEADER_BYTES] = {char(0xff), char(0xff), char(0xff), char(0x7f)};
    EXPECT_FALSE(frame_length(too_long));
}

TEST(EngineProcessFaults, TheSwitchReadsOnlyWhatItKnows) {
    EXPECT_EQ(parse_fault(QStringLiteral("crash:render"))->kind, FaultKind::Crash);
    EXPECT_EQ(parse_fault(QStringLiteral("die-mid-answer:navigation"))->at, Op::Navigation);
    EXPECT_FALSE(parse_fault(QStringLiteral("crash")));
    EXPECT_FALSE(parse_fault(QStringLiteral("explode:render")));
    EXPECT_FALSE(parse_fault(QStringLiteral("crash:everything")));
}

// A crash fails the call under way; the next call starts a new process
// with the document, and it answers.
TEST(EngineDocumentProcess, ACrashedProcessIsReplacedWithTheDocument) {
    OpenedDocument doc = open_with(QStringLiteral("crash:text"), fixtures::reader_pdf());
    ASSERT_TRUE(doc.engine);
    EngineDocument& engine = *doc.engine;
    EXPECT_EQ(engine.processes_started(), 1);
    EXPECT_EQ(engine.page_text(0), QString());  // crashed
    const QImage page = engine.render_part(0, QSize(306, 396), QRect());
    ASSERT_FALSE(page.isNull());
    EXPECT_EQ(page.size(), QSize(306, 396));
    EXPECT_EQ(page.format(), QImage::Format_RGB32);
    EXPECT_EQ(engine.processes_started(), 2);
    const auto found = engine.find_on_page(1, QStringLiteral("zebracorn"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->size(), size_t(1));
}

// A drawing that hangs ends at the time limit, and one no longer wanted
// ends long before it.
TEST(EngineDocumentProcess, HangsEndAtTheLimitOrWhenUnwanted) {
    OpenedDocument doc = open_with(QStringLiteral("hang:render"), fixtures::make_pages(1), 2500);
    ASSERT_TRUE(doc.engine);
    QElapsedTimer took;
    took.start();
    EXPECT_TRUE(doc.engine->render_part(0, QSize(100, 100), QRect()).isNull());
    EXPECT_GE(took.elapsed(), 2400);
    EXPECT_LT(took.elapsed(), 6000);

    std::thread unwanted([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        doc.engine->drawing_unwanted();
    });
    took.restart();
    EXPECT_TRUE(doc.engine->render_part(0, QSize(100, 100), QRect()).isNull());
    unwanted.join();
    EXPECT_LT(took.elapsed(), UNWANTED_DRAWING_GRACE_MS + 1000);
}

// Letting the document go ends its process at once, also in the middle of
// a call, which then fails; every call after fails at once.
TEST(EngineDocumentProcess, ClosingEndsTheProcessAtOnce) {
    OpenedDocument doc = open_with(QStringLiteral("hang:render"), fixtures::make_pages(1), 60000);
    ASSERT_TRUE(doc.engine);
    const std::int64_t process = doc.engine->process_id();
    ASSERT_TRUE(process_runs(process));
    QElapsedTimer took;
    took.start();
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        doc.engine->close();
    });
    EXPECT_TRUE(doc.engine->render_part(0, QSize(100, 100), QRect()).isNull());
    closer.join();
    EXPECT_LT(took.elapsed(), 2000);
    EXPECT_FALSE(doc.engine->navigation());
    EXPECT_EQ(doc.engine->processes_started(), 1);
    for (int i = 0; i < 100 && process_runs(process); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(process_runs(process));
}

// The memory cap ends a process that takes memory without end, not the
// caller.
TEST(EngineDocumentProcess, MemoryPastTheCapEndsTheProcessOnly) {
#ifdef LUMBREL_SANITIZED
    GTEST_SKIP() << "a sanitized engine runs without its cap";
#endif
    auto launcher = test_engine_launcher(QStringLiteral("allocate:navigation"));
    EngineSettings settings = launcher->settings();
    settings.memory_cap_bytes = 512ull * 1024 * 1024;
    launcher->set_settings(settings);
    EngineOpening opened = EngineDocument::open(std::make_shared<EngineDocument>(launcher),
                                                fixtures::make_pages(1), QString());
    ASSERT_TRUE(opened.document);
    EXPECT_FALSE(opened.document->engine->navigation());
    EXPECT_FALSE(opened.document->engine->render_part(0, QSize(50, 50), QRect()).isNull());
}

// The engine starts at once and says why a file cannot be opened, as the
// opening did in the window's process.
TEST(EngineDocumentProcess, OpeningAnswersAsTheCheckDoes) {
    auto launcher = test_engine_launcher();
    const struct {
        const char* name;
        QByteArray bytes;
        QString password;
        bool opens;
        bool needs_password;
    } cases[] = {
        {"a document", fixtures::make_pages(3), QString(), true, false},
        {"not a PDF", QByteArray("hello"), QString(), false, false},
        {"locked", fixtures::encrypt(fixtures::make_pages(1), QStringLiteral("pw")), QString(),
         false, true},
        {"unlocked", fixtures::encrypt(fixtures::make_pages(1), QStringLiteral("pw")),
         QStringLiteral("pw"), true, false},
    };
    for (const auto& c : cases) {
        EngineOpening opened =
            EngineDocument::open(std::make_shared<EngineDocument>(launcher), c.bytes, c.password);
        EXPECT_EQ(opened.document.has_value(), c.opens) << c.name;
        EXPECT_EQ(opened.needs_password, c.needs_password) << c.name;
        EXPECT_FALSE(opened.engine_failed) << c.name;
        if (opened.document) {
            EXPECT_EQ(opened.document->bytes, c.bytes) << c.name;
        }
    }
}

// A program that is not there fails the opening; nothing hangs.
TEST(EngineDocumentProcess, AMissingEngineFailsTheOpening) {
    EngineSettings settings = lumbrel::testing::test_engine_settings();
    settings.program = QStringLiteral("/nonexistent/lumbrel-engine");
    auto launcher = std::make_shared<EngineLauncher>(settings);
    EngineOpening opened = EngineDocument::open(std::make_shared<EngineDocument>(launcher),
                                                fixtures::make_pages(1), QString());
    EXPECT_FALSE(opened.document);
    EXPECT_TRUE(opened.engine_failed);
}

// A fault gone from the settings is gone from the next process.
TEST(EngineDocumentProcess, ANewProcessTakesTheSettingsOfItsTime) {
    auto launcher = test_engine_launcher(QStringLiteral("crash:render"));
    EngineOpening opened = EngineDocument::open(std::make_shared<EngineDocument>(launcher),
                                                fixtures::make_pages(2), QString());
    ASSERT_TRUE(opened.document);
    EngineDocument& engine = *opened.document->engine;
    EXPECT_TRUE(engine.render_part(0, QSize(60, 80), QRect()).isNull());
    EXPECT_TRUE(engine.render_part(1, QSize(60, 80), QRect()).isNull());
    EngineSettings settings = launcher->settings();
    settings.test_fault.clear();
    launcher->set_settings(settings);
    EXPECT_FALSE(engine.render_part(0, QSize(60, 80), QRect()).isNull());
    EXPECT_EQ(engine.processes_started(), 3);
}

// The form's records and the values to write cross the pipe whole; a
// record of an unknown kind is refused.
TEST(EngineProtocol, FormsReadBackAsWritten) {
    Request compose;
    compose.op = Op::Compose;
    compose.id = 8;
    compose.form_values = {{QStringLiteral("name"), QStringLiteral("Ada")},
                           {QStringLiteral("agree"), QStringLiteral("Yes")}};
    compose.draw_form_fields = true;
    compose.shown_pages = 12;
    const std::optional<Request> compose_back = read_request(body_of(frame_request(compose)));
    ASSERT_TRUE(compose_back);
    EXPECT_EQ(compose_back->form_values, compose.form_values);
    EXPECT_TRUE(compose_back->draw_form_fields);
    EXPECT_EQ(compose_back->shown_pages, quint64(12));

    Answer composed;
    composed.id = 8;
    composed.ok = true;
    composed.copy_problem = QStringLiteral("The copy came out short.");
    composed.unmarked_pages = {2, 5};
    const std::optional<Answer> composed_back =
        read_answer(Op::Compose, body_of(frame_answer(Op::Compose, composed)));
    ASSERT_TRUE(composed_back);
    EXPECT_EQ(composed_back->copy_problem, composed.copy_problem);
    EXPECT_EQ(composed_back->unmarked_pages, composed.unmarked_pages);

    Answer read;
    read.id = 9;
    read.ok = true;
    read.form.has_scripts = true;
    FormField field;
    field.name = QStringLiteral("size");
    field.kind = FieldKind::Radio;
    field.flags = FIELD_NO_TOGGLE_TO_OFF;
    field.tooltip = QStringLiteral("Größe");
    field.font_size = 9.5;
    field.alignment = FieldAlignment::Right;
    field.max_length = 4;
    field.value = QStringLiteral("L");
    field.options = {QStringLiteral("Small"), QStringLiteral("Large")};
    field.option_values = {QStringLiteral("S"), QStringLiteral("L")};
    field.widgets = {{0, QRectF(1, 2, 3, 4), 0, QStringLiteral("S")},
                     {1, QRectF(5, 6, 7, 8), 3, QStringLiteral("L")}};
    read.form.fields = {field};
    const QByteArray body = body_of(frame_answer(Op::Form, read));
    const std::optional<Answer> back = read_answer(Op::Form, body);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->form.has_scripts);
    ASSERT_EQ(back->form.fields.size(), size_t(1));
    const FormField& f = back->form.fields[0];
    EXPECT_EQ(f.name, field.name);
    EXPECT_EQ(f.kind, field.kind);
    EXPECT_EQ(f.flags, field.flags);
    EXPECT_EQ(f.tooltip, field.tooltip);
    EXPECT_EQ(f.font_size, field.font_size);
    EXPECT_EQ(f.alignment, field.alignment);
    EXPECT_EQ(f.max_length, field.max_length);
    EXPECT_EQ(f.value, field.value);
    EXPECT_EQ(f.options, field.options);
    EXPECT_EQ(f.option_values, field.option_values);
    ASSERT_EQ(f.widgets.size(), size_t(2));
    EXPECT_EQ(f.widgets[1].rect, field.widgets[1].rect);
    EXPECT_EQ(f.widgets[1].order, 3);
    EXPECT_EQ(f.widgets[1].on_state, QStringLiteral("L"));

    // The field's kind (after the id, the flag, the scripts, the count of
    // fields and the name) made one no field has.
    QByteArray broken = body;
    const qsizetype kind_at = 8 + 1 + 1 + 4 + 4 + 2 * field.name.size();
    broken[kind_at] = char(42);
    EXPECT_FALSE(read_answer(Op::Form, broken));
}

// The engine reads the form of its document, writes values into a copy,
// and a crash while it reads costs the form only.
TEST(EngineDocumentProcess, TheFormIsReadAndFilledInTheEngine) {
    const QByteArray pdf = fixtures::make_fillable_form_pdf();
    OpenedDocument opened = open_with(QString(), pdf);
    ASSERT_TRUE(opened.engine);
    EXPECT_TRUE(opened.has_form_fields);
    const std::optional<FormInfo> form = opened.engine->form();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->fields.size(), size_t(9));

    const ComposedPdf composed =
        EngineDocument::compose(test_engine_launcher(), pdf, QString(), {}, FontRegistry{},
                                {{QStringLiteral("name"), QStringLiteral("Ada")}});
    EXPECT_FALSE(composed.failed());
    const FormInfo filled = read_form(composed.bytes, QString());
    ASSERT_TRUE(filled.field_named(QStringLiteral("name")));
    EXPECT_EQ(filled.fields[*filled.field_named(QStringLiteral("name"))].value,
              QStringLiteral("Ada"));

    OpenedDocument crashing = open_with(QStringLiteral("crash:form"), pdf);
    ASSERT_TRUE(crashing.engine);
    EXPECT_FALSE(crashing.engine->form());
    // A new process takes the document up for the next request.
    EXPECT_TRUE(crashing.engine->navigation().has_value());
    EXPECT_EQ(crashing.engine->processes_started(), 2);
}

// A copy with marks is read back in the engine process, never in the
// window: one that does not hold the pages the viewer shows is refused with
// the reason, one that does is not; without the count nothing is checked.
TEST(EngineDocumentProcess, TheComposedCopyIsCountedInTheEngine) {
    const QByteArray pdf = fixtures::make_pages(3);
    MarkupRecord box;
    box.kind = MarkKind::Rect;
    box.page = 1;
    box.x = 100;
    box.y = 100;
    struct Case {
        std::size_t shown;
        bool refused;
    };
    for (const Case& c : {Case{3, false}, Case{4, true}, Case{0, false}}) {
        SCOPED_TRACE(c.shown);
        const ComposedPdf composed =
            EngineDocument::compose(test_engine_launcher(), pdf, QString(), {box}, FontRegistry{},
                                    {}, false, nullptr, c.shown);
        EXPECT_FALSE(composed.failed());
        EXPECT_NE(composed.bytes, pdf);
        EXPECT_EQ(!composed.copy_problem.isEmpty(), c.refused);
        if (c.refused) {
            EXPECT_TRUE(composed.copy_problem.contains(QStringLiteral("3 pages")))
                << composed.copy_problem.toStdString();
            EXPECT_TRUE(composed.copy_problem.contains(QStringLiteral("4 pages")));
        }
    }
}

// Page 1 of a first look is drawn ahead, while the window is still being
// built. Asked for at that size or any other, the window gets the page as
// the whole document draws it.
// Page 1 of a long document is drawn ahead while the window is being built:
// at the size the window's canvas will ask for when the launcher expects
// one, else at a usual size. Whatever size the window then asks for first
// (the one drawn ahead, a smaller one that fits its memory, a larger one
// that does not), it gets the page as the whole document draws it.
TEST(EngineDocumentProcess, PageOneDrawnAheadIsThePageAsTheDocumentDrawsIt) {
    const LongDocument document(9001);
    ASSERT_TRUE(document.given);
    enum class Asked { Ahead, Smaller, Larger };
    const struct {
        const char* what;
        int expected_width;  // 0: none expected
        Asked asked;
    } cases[] = {
        {"no canvas expected, the size drawn ahead", 0, Asked::Ahead},
        {"no canvas expected, a smaller size", 0, Asked::Smaller},
        {"no canvas expected, a larger size", 0, Asked::Larger},
        {"a canvas expected, its size", 700, Asked::Ahead},
        {"a canvas expected, a smaller size", 700, Asked::Smaller},
        {"a canvas expected, a larger size", 700, Asked::Larger},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<EngineLauncher> launcher = test_engine_launcher();
        ExpectedView view;
        view.width = c.expected_width;
        launcher->expect_view(view);
        auto engine = std::make_shared<EngineDocument>(launcher);
        EngineOpening opened = document.open_in(engine);
        ASSERT_TRUE(opened.document) << c.what;
        ASSERT_FALSE(opened.document->settled) << "a long document opens at a first look";
        const QSizeF first = opened.document->sizes.at(0);
        const QSize ahead =
            c.expected_width > 0
                ? first_drawing_fitted(first, uniform_column(first, opened.document->sizes.size()),
                                       c.expected_width, 1.0)
                : (first * FIRST_DRAWING_PIXELS_PER_POINT).toSize();
        const QSize asked = c.asked == Asked::Ahead     ? ahead
                            : c.asked == Asked::Smaller ? ahead / 2
                                                        : ahead * 2;
        const QImage early = engine->render_part(0, asked, QRect());
        ASSERT_EQ(early.size(), asked) << c.what;

        EngineOpening whole = EngineDocument::settle(engine);
        ASSERT_TRUE(whole.document) << c.what;
        EXPECT_EQ(engine->render_part(0, asked, QRect()), early) << c.what;
    }
}

// The engine lets go of the memory it handed a drawing over in at its next
// request. The opening, settling behind a first look on a thread of its
// own, may send that request the moment page 1 is answered: page 1, handed
// over in the engine's own memory, must still arrive whole, and the
// opening settle.
TEST(EngineDocumentProcess, PageOneArrivesWholeWhileTheOpeningSettles) {
    const LongDocument document(9002);
    ASSERT_TRUE(document.given);
    for (int round = 0; round < 30; ++round) {
        auto engine = std::make_shared<EngineDocument>(test_engine_launcher());
        EngineOpening opened = document.open_in(engine);
        ASSERT_TRUE(opened.document);
        const QSize ahead =
            (opened.document->sizes.at(0) * FIRST_DRAWING_PIXELS_PER_POINT).toSize();
        EngineOpening whole;
        std::thread settling([&] { whole = EngineDocument::settle(engine); });
        const QImage page = engine->render_part(0, ahead, QRect());
        settling.join();
        EXPECT_EQ(page.size(), ahead) << "round " << round;
        ASSERT_TRUE(whole.document) << "round " << round;
        EXPECT_TRUE(whole.document->settled) << "round " << round;
    }
}
