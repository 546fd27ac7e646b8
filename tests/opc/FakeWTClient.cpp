// A stand-in for the OPC client library: tags live in memory, and the test
// plays the controller through the FakeOPC_ functions.
#include "WTClient.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace {
std::mutex g_mutex;  // guards everything below
// Each tag's current value is kept as text, whatever type the client asks for.
std::map<std::string, std::string> g_tags;
// Maps item handles to tag names; handles come from g_proximo and start at 1.
std::map<int32_t, std::string> g_itens;
int32_t g_proximo = 1;
// The tag pair set by FakeOPC_ZerarAoEscrever and checked on every write.
std::string g_tagEscrita, g_tagZerar;
bool g_recusarConexao = false;
} // namespace

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT void FakeOPC_Set(const char *tag, const char *valor)
{
    std::lock_guard lock(g_mutex);
    g_tags[tag] = valor;
}

// Copies at most tamanho - 1 characters and always terminates, so tamanho must be at least 1. The
// full length is returned, so a result of tamanho or more means the text was cut. An unknown tag
// is created empty by operator[].
EXPORT int32_t FakeOPC_Get(const char *tag, char *buffer, int32_t tamanho)
{
    std::lock_guard lock(g_mutex);
    const std::string v = g_tags[tag];
    std::strncpy(buffer, v.c_str(), size_t(tamanho - 1));
    buffer[tamanho - 1] = 0;
    return int32_t(v.size());
}

/// The controller's reaction: writing "0" to `escrita` (the station is busy) clears `zerar`.
EXPORT void FakeOPC_ZerarAoEscrever(const char *escrita, const char *zerar)
{
    std::lock_guard lock(g_mutex);
    g_tagEscrita = escrita;
    g_tagZerar = zerar;
}

EXPORT void FakeOPC_RecusarConexao(int recusar)
{
    std::lock_guard lock(g_mutex);
    g_recusarConexao = recusar != 0;
}

EXPORT int32_t ConnectOPC(const char *, const char *, int32_t)
{
    std::lock_guard lock(g_mutex);
    // The connection handle is a fixed 7, or -1 while connections are refused.
    return g_recusarConexao ? -1 : 7;
}
EXPORT int32_t AddOPCGroup(int32_t, const char *, int32_t *, float *) { return 1; }
EXPORT int32_t NumberOfOPCItems(int32_t) { return int32_t(g_tags.size()); }
// Every item name comes back empty.
EXPORT int32_t GetOPCItemName(int32_t, int32_t, char *nome, int32_t) { nome[0] = 0; return 0; }

EXPORT int32_t AddOPCItem(int32_t, int32_t, const char *tag)
{
    std::lock_guard lock(g_mutex);
    g_itens[g_proximo] = tag;
    return g_proximo++;
}

// An unknown handle returns 0. Otherwise the value always comes back as text (tipo 2), with
// quality 192 and a zero time.
EXPORT int32_t ReadOPCItem(int32_t, int32_t, int32_t item, WTValor *valor, uint64_t *horario, uint16_t *qualidade)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_itens.find(item);
    if (it == g_itens.end())
        return 0;
    const std::string v = g_tags[it->second];
    *valor = WTValor{};
    valor->tipo = 2;
    // The text is cut to fit texto and stays terminated, because the WTValor was zeroed first.
    std::strncpy(valor->texto, v.c_str(), sizeof valor->texto - 1);
    *horario = 0;
    *qualidade = 192;
    return 1;
}

EXPORT int32_t ConvertFileTimeToVBDate(const uint64_t *, double *data)
{
    *data = 0;
    return 1;
}

EXPORT int32_t WriteOPCItem(int32_t, int32_t, int32_t item, const WTValor *valor, int32_t)
{
    std::lock_guard lock(g_mutex);
    const auto it = g_itens.find(item);
    if (it == g_itens.end())
        return 0;
    g_tags[it->second] = valor->texto;
    // Only the exact text "0" written to the configured tag clears the paired tag.
    if (it->second == g_tagEscrita && std::string(valor->texto) == "0")
        g_tags[g_tagZerar] = "0";
    return 1;
}

EXPORT void DisconnectOPC(int32_t) {}
EXPORT int32_t RemoveOPCItem(int32_t, int32_t, int32_t) { return 1; }
EXPORT int32_t RemoveOPCGroup(int32_t, int32_t) { return 1; }
