#!/usr/bin/env node
// An Asuan conveyor PLC for commissioning, demos and tests: an OPC UA server
// (SecurityPolicy None, anonymous) with an identifier tag, 32 read tags and a
// write tag, playing the conveyor's side of the handshake:
//   put a box's character codes in the read tags, set the identifier to 1,
//   wait for the station's 0 on the write tag (box taken), clear the identifier,
//   wait for the station's 1 (ready again), then the next box.
// Boxes come from --caixa (repeatable), --arquivo (one per line) or are
// generated from the demo plant's pre-labels; with --entrada, each line of the
// standard input adds a box ("limpar" drops the boxes not yet sent and the one
// on offer). Every step is printed, one line each.
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const {
    OPCUAServer, OPCUACertificateManager, Variant, DataType, StatusCodes, MessageSecurityMode, SecurityPolicy, nodesets,
} = require('node-opcua');

function opcoes(argv) {
    const o = {
        porta: 4841, host: '127.0.0.1', prefixo: 'Esteira', caixas: [], arquivo: null, quantidade: 20,
        primeira: 56789, ruimACada: 4, intervalo: 500, pki: null, usuario: null, senha: null, entrada: false,
    };
    for (let i = 2; i < argv.length; ++i) {
        const nome = argv[i];
        const valor = () => {
            if (i + 1 >= argv.length) throw new Error(`${nome} pede um valor`);
            return argv[++i];
        };
        switch (nome) {
        case '--porta': o.porta = Number(valor()); break;
        case '--host': o.host = valor(); break;
        case '--prefixo': o.prefixo = valor(); break;
        case '--caixa': o.caixas.push(valor()); break;
        case '--arquivo': o.arquivo = valor(); break;
        case '--quantidade': o.quantidade = Number(valor()); break;
        case '--primeira': o.primeira = Number(valor()); break;
        case '--ruim-a-cada': o.ruimACada = Number(valor()); break;
        case '--intervalo': o.intervalo = Number(valor()); break;
        case '--pki': o.pki = valor(); break;
        case '--entrada': o.entrada = true; break;
        case '--usuario': o.usuario = valor(); break;
        case '--senha': o.senha = valor(); break;
        case '--help':
            console.log('uso: simulador.js [--porta 4841] [--host 127.0.0.1] [--prefixo Esteira] [--caixa TEXTO]... ' +
                '[--arquivo ARQ] [--quantidade 20] [--primeira 56789] [--ruim-a-cada 4] [--intervalo 500] ' +
                '[--pki PASTA] [--usuario U --senha S] [--entrada]');
            process.exit(0);
            break;
        default: throw new Error(`opção desconhecida: ${nome}`);
        }
    }
    return o;
}

/// The demo plant's boxes, 32 characters each: pre-labels from `primeira`
/// carry products 1234 and 2002 in turn; every `ruimACada`-th box is bad.
function gerar(quantidade, primeira, ruimACada) {
    const caixas = [];
    const z = (n, w) => String(n).padStart(w, '0');
    for (let i = 0; i < quantidade; ++i) {
        let pre = primeira + i;
        const produto = (pre - 56789) % 2 === 0 ? 1234 : 2002;
        const pecas = 8 + Math.floor(Math.random() * 10);
        let gramas = produto === 1234 ? 22000 + Math.floor(Math.random() * 5000) : 18000 + Math.floor(Math.random() * 6000);
        if (ruimACada > 0 && i % ruimACada === ruimACada - 1) {
            switch (Math.floor(i / ruimACada) % 3) {
            case 0: pre = 9999000 + i; break;  // a pre-label that does not exist
            case 1: gramas = 4000; break;      // far under the weight window
            default: pre = primeira; break;    // a box that was already weighed
            }
        }
        caixas.push(`${z(produto, 9)}${z(pre, 10)}R1${z(pecas, 3)}%${z(gramas, 6)}g`);
    }
    return caixas;
}

async function main() {
    const o = opcoes(process.argv);
    let caixas = o.caixas;
    if (o.arquivo)
        caixas = caixas.concat(fs.readFileSync(o.arquivo, 'latin1').split(/\r?\n/).map((l) => l.trim()).filter((l) => l));
    if (!caixas.length && !o.entrada)
        caixas = gerar(o.quantidade, o.primeira, o.ruimACada);

    // The PLC's state: the handshake's tags and the box on offer.
    const estado = { crus: new Map(), identificador: 0, pronto: 0, leitura: new Array(32).fill(0), proxima: 0, atual: -1, agendada: null };
    let recebidas = 0;

    const oferecer = () => {
        estado.agendada = null;
        if (estado.proxima >= caixas.length) {
            console.log(`fim: a estação tomou ${recebidas} de ${caixas.length} caixas`);
            return;
        }
        estado.atual = estado.proxima++;
        const texto = caixas[estado.atual];
        for (let i = 0; i < 32; ++i)
            estado.leitura[i] = i < texto.length ? texto.charCodeAt(i) & 0xff : 0;
        // "cru N V" on the input: the next box's read tag N holds V, whatever its text says.
        for (const [slot, valor] of estado.crus) estado.leitura[slot] = valor;
        estado.crus.clear();
        estado.identificador = 1;
        console.log(`caixa ${estado.atual + 1} ${texto} enviada`);
    };
    const agendar = () => {
        if (estado.agendada === null && estado.identificador === 0)
            estado.agendada = setTimeout(oferecer, o.intervalo);
    };
    // The station's handshake. Clearing the identifier happens before the write
    // is answered, so a station that waits for its "0" never sees the old box again.
    const escrever = (valor) => {
        estado.pronto = valor;
        if (valor === 0 && estado.identificador === 1) {
            estado.identificador = 0;
            ++recebidas;
            console.log(`caixa ${estado.atual + 1} ${caixas[estado.atual]} recebida`);
        } else if (valor === 1) {
            agendar();
        }
    };

    const pki = o.pki || fs.mkdtempSync(path.join(os.tmpdir(), 'tervo-simulador-asuan-'));
    const certificados = new OPCUACertificateManager({ rootFolder: path.join(pki, 'pki'), automaticallyAcceptUnknownCertificate: true });
    const servidor = new OPCUAServer({
        port: o.porta,
        hostname: o.host,
        alternateHostname: [o.host],
        nodeset_filename: [nodesets.standard],
        serverCertificateManager: certificados,
        securityModes: [MessageSecurityMode.None],
        securityPolicies: [SecurityPolicy.None],
        allowAnonymous: o.usuario === null,
        userManager: o.usuario === null ? undefined : {
            isValidUser: (u, s) => u === o.usuario && s === o.senha,
        },
        buildInfo: { productName: 'Simulador Asuan', buildNumber: '1' },
    });
    await servidor.initialize();
    const espaco = servidor.engine.addressSpace;
    const ns = espaco.getOwnNamespace();
    const esteira = ns.addObject({ organizedBy: espaco.rootFolder.objects, browseName: o.prefixo, nodeId: `s=${o.prefixo}` });
    const inteiro = (nome, ler, gravar) => ns.addVariable({
        componentOf: esteira,
        browseName: nome,
        nodeId: `s=${o.prefixo}.${nome}`,
        dataType: 'Int32',
        minimumSamplingInterval: 50,
        accessLevel: gravar ? 'CurrentRead | CurrentWrite' : 'CurrentRead',
        userAccessLevel: gravar ? 'CurrentRead | CurrentWrite' : 'CurrentRead',
        value: {
            get: () => new Variant({ dataType: DataType.Int32, value: ler() }),
            set: gravar ? (variante) => {
                if (variante.dataType !== DataType.Int32) return StatusCodes.BadTypeMismatch;
                gravar(variante.value);
                return StatusCodes.Good;
            } : undefined,
        },
    });
    inteiro('Identificador', () => estado.identificador);
    inteiro('Pronto', () => estado.pronto, escrever);
    for (let i = 0; i < 32; ++i)
        inteiro(`Caixa[${i}]`, () => estado.leitura[i]);

    if (o.entrada) {
        require('readline').createInterface({ input: process.stdin }).on('line', (linha) => {
            const texto = linha.trim();
            if (texto === 'limpar') {
                if (estado.agendada !== null) clearTimeout(estado.agendada);
                estado.agendada = null;
                caixas.length = 0;
                estado.proxima = 0;
                estado.identificador = 0;
                estado.pronto = 0;
                recebidas = 0;
                console.log('limpo');
            } else if (/^cru \d+ -?\d+$/.test(texto)) {
                const [, slot, valor] = texto.split(' ');
                if (Number(slot) < 32) estado.crus.set(Number(slot), Number(valor));
            } else if (texto) {
                caixas.push(texto);
                if (estado.pronto === 1) agendar();
            }
        });
    }
    await servidor.start();
    console.log(`ouvindo em opc.tcp://${o.host}:${o.porta} (${caixas.length} caixas; tags ns=1;s=${o.prefixo}.Identificador, ` +
        `ns=1;s=${o.prefixo}.Caixa[0..31], ns=1;s=${o.prefixo}.Pronto)`);
    const parar = async () => {
        await servidor.shutdown(0);
        if (!o.pki) fs.rmSync(pki, { recursive: true, force: true });
        process.exit(0);
    };
    process.on('SIGTERM', parar);
    process.on('SIGINT', parar);
}

main().catch((e) => {
    console.error(`simulador: ${e.message}`);
    process.exit(2);
});
