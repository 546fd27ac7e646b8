// What an OPC UA server sends the client library: every message is decoded
// within its bytes, whatever they hold, and a tag name read as a NodeId
// writes back to a name that reads as the same NodeId.
#include "Fuzz.h"

#include "UaMensagens.h"
#include "UaNodeId.h"

using namespace tervo::opcua;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const Limites limites;
    std::string erro;
    if (const auto msg = decodificarMensagem(bytes, limites.bufferRecepcao, erro)) {
        FUZZ_CHECK(size <= limites.bufferRecepcao);
        if (const auto *p = std::get_if<PedacoSeguro>(&*msg)) {
            FUZZ_CHECK(p->corpo.data() >= data && p->corpo.data() + p->corpo.size() == data + size);
            decodificarResposta(p->corpo, erro);
        }
    }
    // The body alone, as a reassembled response.
    if (const auto r = decodificarResposta(bytes, erro)) {
        if (const auto *l = std::get_if<RespostaLeitura>(&*r))
            FUZZ_CHECK(l->resultados.size() <= size);
        if (const auto *n = std::get_if<RespostaNavegacao>(&*r))
            FUZZ_CHECK(n->resultados.size() <= size);
    }
    const std::string_view nome(reinterpret_cast<const char *>(data), size);
    if (const auto id = nodeIdDeTexto(nome)) {
        const auto de_novo = nodeIdDeTexto(textoDeNodeId(*id));
        FUZZ_CHECK(id->tipo == NodeId::Tipo::Opaco || (de_novo && *de_novo == *id));
    }
    return 0;
}
