#pragma once
// Shared by the fuzz targets: property checks that libFuzzer sees as crashes,
// and the piecewise feeding of a stream.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

/// A broken property is a crash for libFuzzer, which then keeps the input.
#define FUZZ_CHECK(cond)                                                                                   \
    do {                                                                                                   \
        if (!(cond)) {                                                                                     \
            std::fprintf(stderr, "property broken: %s (%s:%d)\n", #cond, __FILE__, __LINE__);              \
            std::abort();                                                                                  \
        }                                                                                                  \
    } while (0)

namespace tervo::fuzz {

/// Piece lengths that cover `total`: drawn from the input's own hash, so the
/// same input is always cut the same way and any change of it cuts it anew.
inline std::vector<qsizetype> pedacos(const QByteArray &dados, qsizetype total, qsizetype maximo = 64)
{
    std::uint32_t h = 2166136261u;
    for (const char c : dados)
        h = (h ^ std::uint8_t(c)) * 16777619u;
    std::minstd_rand gerador(h | 1u);
    std::vector<qsizetype> out;
    for (qsizetype feito = 0; feito < total;) {
        const qsizetype n = std::min<qsizetype>(total - feito, 1 + qsizetype(gerador() % std::uint32_t(maximo)));
        out.push_back(n);
        feito += n;
    }
    return out;
}

/// Feeds `dados` to a fresh splitter in the given pieces; returns all it gave.
/// The pieces are views of `dados`, not copies: a copy per piece (one per byte
/// for the finest cut) would cost more than the splitting under test.
template<class Divisor, class Texto>
QStringList alimentarEmPedacos(Divisor &d, const Texto &dados, const std::vector<qsizetype> &tamanhos)
{
    QStringList out;
    qsizetype de = 0;
    for (const qsizetype n : tamanhos) {
        out += d.alimentar(Texto::fromRawData(dados.constData() + de, n));
        de += n;
    }
    return out;
}

/// Pieces of one byte each, the worst a network read can do; for long inputs
/// (slow to feed byte by byte) the random pieces again, cut finer.
inline std::vector<qsizetype> unitarios(const QByteArray &dados, qsizetype total)
{
    return total <= 512 ? std::vector<qsizetype>(size_t(total), 1) : pedacos(dados, total, 4);
}

inline QByteArray bytes(const std::uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace tervo::fuzz
