// lumbrel-engine: the process that reads, draws and searches one document
// for the window. It answers requests on its standard input and output
// (engine/protocol.h) until the window closes the pipe, and ends itself if
// the window's process goes first. Whatever a document does to it, a crash,
// a hang, memory without end, ends this process only: the window starts
// another.
#include <QCoreApplication>
#include <QString>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "engine/engine_server.h"
#include "engine/protocol.h"
#include "platform/child_process.h"
#include "platform/shared_memory.h"

namespace {

using namespace lumbrel;
using namespace lumbrel::engine;

constexpr auto PARENT_CHECK_INTERVAL = std::chrono::milliseconds(500);

// A hang in the engine keeps the loop from seeing the pipe close: this
// thread ends the process when the window's is gone.
void watch_parent() {
    std::thread([] {
        for (;;) {
            std::this_thread::sleep_for(PARENT_CHECK_INTERVAL);
            if (!parent_alive()) {
                remove_left_over_shared_memory(current_process_id());
                std::_Exit(0);
            }
        }
    }).detach();
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<ParentPipe> pipe = ParentPipe::take_standard_streams();
    if (!pipe) return 2;
    QCoreApplication app(argc, argv);
    Fault fault;
    const QStringList arguments = QCoreApplication::arguments();
    const qsizetype fault_at = arguments.indexOf(QStringLiteral("--test-fault"));
    if (fault_at >= 0 && fault_at + 1 < arguments.size()) {
        if (const std::optional<Fault> parsed = parse_fault(arguments[fault_at + 1]))
            fault = *parsed;
    }
    watch_parent();

    EngineServer server;
    for (;;) {
        char header[FRAME_HEADER_BYTES];
        if (!pipe->read_exactly(header, sizeof header)) break;
        const std::optional<quint32> length = frame_length(header);
        if (!length) break;
        QByteArray body(static_cast<qsizetype>(*length), Qt::Uninitialized);
        if (!pipe->read_exactly(body.data(), *length)) break;
        const std::optional<Request> request = read_request(body);
        if (!request) break;
        act_out(fault, request->op);
        const QByteArray answer = server.answer(*request);
        if (fault.kind == FaultKind::DieMidAnswer && fault.at == request->op) {
            pipe->write_all(answer.constData(), static_cast<std::size_t>(answer.size() / 2));
            std::_Exit(3);
        }
        if (!pipe->write_all(answer.constData(), static_cast<std::size_t>(answer.size()))) break;
    }
    // The server lets go of its shared memory as it goes.
    return 0;
}
