#pragma once
// SHA-256, for the stamps that tell whether a document's file has changed
// and for the places kept per document. A document is hashed as it opens,
// megabytes at a time, beside the first page: where the system's Nettle is
// there (it uses the processor's SHA instructions) it does the work, seven
// times as fast as Qt's own code on the same bytes; elsewhere Qt's.
//
// No widgets; any thread.

#include <QByteArray>
#include <QIODevice>
#include <cstddef>
#include <memory>
#include <optional>

namespace lumbrel {

class Sha256 {
  public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, std::size_t size);
    // The 32 bytes of the hash of everything added. Once only.
    QByteArray result();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// The hash of `bytes`, raw (32 bytes).
QByteArray sha256_of(const QByteArray& bytes);

// The hash of what is left to read from `device`; none when reading fails.
std::optional<QByteArray> sha256_of(QIODevice& device);

}  // namespace lumbrel
