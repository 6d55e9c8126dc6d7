/*
 * Computes SHA-256 incrementally through a private State chosen at build time: a Nettle context,
 * or a QCryptographicHash. The sha256_of helpers build one hash, feed it bytes and take the
 * result. The device version reads in 1 MiB pieces until read() returns 0.
 */
#include "platform/sha256.h"

#ifdef LUMBREL_HAVE_NETTLE
#include <nettle/sha2.h>
#else
#include <QCryptographicHash>
#endif

namespace lumbrel {

#ifdef LUMBREL_HAVE_NETTLE
struct Sha256::State {
    sha256_ctx context;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    sha256_init(&state_->context);
}

void Sha256::add(const char* data, std::size_t size) {
    sha256_update(&state_->context, size, reinterpret_cast<const uint8_t*>(data));
}

QByteArray Sha256::result() {
    QByteArray digest(SHA256_DIGEST_SIZE, Qt::Uninitialized);
    sha256_digest(&state_->context, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(digest.data()));
    return digest;
}
#else
struct Sha256::State {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

void Sha256::add(const char* data, std::size_t size) {
    state_->hash.addData(QByteArrayView(data, static_cast<qsizetype>(size)));
}

QByteArray Sha256::result() {
    return state_->hash.result();
}
#endif

// Defined after both State definitions, where State is complete, so the unique_ptr can delete it.
Sha256::~Sha256() = default;

QByteArray sha256_of(const QByteArray& bytes) {
    Sha256 hash;
    hash.add(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return hash.result();
}

std::optional<QByteArray> sha256_of(QIODevice& device) {
    // 1 << 20 is 1,048,576 bytes: one buffer reused for every read.
    constexpr qint64 PIECE = 1 << 20;
    QByteArray piece(PIECE, Qt::Uninitialized);
    Sha256 hash;
    for (;;) {
        const qint64 got = device.read(piece.data(), PIECE);
        // A read error drops the partial hash, so a caller never gets a digest of part of the
        // data.
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        hash.add(piece.constData(), static_cast<std::size_t>(got));
    }
    return hash.result();
}

}  // namespace lumbrel
