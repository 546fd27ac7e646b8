'use strict';
// The plant view: figures pushed by the server (server-sent events), drawn with
// textContent only. Nothing here writes anywhere.
(function () {
  const numero = new Intl.NumberFormat('pt-BR');
  const kg = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  const decimal = new Intl.NumberFormat('pt-BR', { minimumFractionDigits: 1, maximumFractionDigits: 1 });
  const rota = location.pathname.match(/^\/linha\/(\d{1,9})$/);
  const idLinha = rota ? rota[1] : null;
  const relogios = [];  // seconds since each line's last box, as the server counted them, and when

  function el(tag, classe, texto) {
    const e = document.createElement(tag);
    if (classe) e.className = classe;
    if (texto !== undefined && texto !== null) e.textContent = String(texto);
    return e;
  }

  function duracao(s) {
    if (s < 60) return s + ' s';
    if (s < 3600) return Math.floor(s / 60) + ' min ' + (s % 60) + ' s';
    return Math.floor(s / 3600) + ' h ' + Math.floor((s % 3600) / 60) + ' min';
  }

  function cartao(l) {
    const c = el(idLinha ? 'div' : 'a', 'linha' + (l.silenciosa ? ' silenciosa' : ''));
    c.id = 'linha-' + l.id;
    if (!idLinha) c.href = '/linha/' + encodeURIComponent(l.id);
    c.appendChild(el('h2', null, l.descricao));
    const estado = el('div', 'estado' + (l.rodando ? ' rodando' : ''));
    estado.appendChild(el('span', 'ponto'));
    estado.appendChild(document.createTextNode(
      (l.estacao ? l.estacao : 'nenhuma estação') + (l.rodando ? ' — rodando' : ' — parada')));
    c.appendChild(estado);
    const numeros = el('div', 'numeros');
    const campos = [['aceitas', numero.format(l.aceitas), 'aceitas'], ['rejeitadas', numero.format(l.rejeitadas), 'rejeitadas'],
                    ['kg', kg.format(l.kg), 'kg líquidos'], ['ritmo', decimal.format(l.cx_min), 'cx/min (5 min)']];
    for (const [classe, valor, rotulo] of campos) {
      const n = el('div', 'numero ' + classe);
      const v = el('span', 'valor', valor);
      v.id = classe + '-' + l.id;
      n.appendChild(v);
      n.appendChild(el('span', 'rotulo', rotulo));
      numeros.appendChild(n);
    }
    c.appendChild(numeros);
    c.appendChild(el('div', 'codigos', l.codigos.map(x => x.codigo + ': ' + numero.format(x.quantas)).join(', ')));
    if (l.item) {
      const i = el('div', 'item');
      const qtd = l.item.unidade === 'kg' ? kg.format(l.item.produzido) + ' / ' + kg.format(l.item.planejado) + ' kg'
                                         : numero.format(l.item.produzido) + ' / ' + numero.format(l.item.planejado) + ' cx';
      i.appendChild(el('div', null, 'OP ' + l.item.ordem + ' - ' + l.item.produto + ': ' + qtd + ' (' + decimal.format(l.item.pct) + '%)'));
      const barra = el('div', 'barra');
      const preenchida = el('span');
      preenchida.style.width = Math.max(0, Math.min(100, l.item.pct)) + '%';
      barra.appendChild(preenchida);
      i.appendChild(barra);
      c.appendChild(i);
    }
    const silencio = el('div', 'silencio');
    silencio.id = 'silencio-' + l.id;
    c.appendChild(silencio);
    relogios.push({ e: silencio, s: l.silencio_s, desde: performance.now(), silenciosa: l.silenciosa });
    if (l.ultimas_rejeitadas.length) {
      const lista = el('ul', 'recentes');
      for (const r of l.ultimas_rejeitadas)
        lista.appendChild(el('li', r.tom ? 'tom-' + r.tom : null, r.registro + '  ' + r.mensagem));
      c.appendChild(lista);
    }
    return c;
  }

  function tique() {
    const agora = performance.now();
    for (const r of relogios) {
      if (r.s === null || r.s === undefined) {
        r.e.textContent = 'nenhuma caixa hoje' + (r.silenciosa ? ' — linha em silêncio' : '');
        continue;
      }
      const s = r.s + Math.floor((agora - r.desde) / 1000);
      r.e.textContent = 'última caixa há ' + duracao(s) + (r.silenciosa ? ' — linha em silêncio' : '');
    }
  }

  function cabecalho(dados) {
    document.getElementById('dia').textContent = dados.dia.split('-').reverse().join('/');
    const falha = document.getElementById('falha');
    falha.hidden = !dados.falha;
    falha.textContent = dados.falha ? 'Banco de dados indisponível: ' + dados.falha : '';
    // The stream is up, but what it brings is not current while the database is away.
    if (aberta) {
      conexao.textContent = dados.falha ? 'sem banco de dados' : 'ao vivo';
      conexao.className = 'conexao ' + (dados.falha ? 'caida' : 'ao-vivo');
    }
  }

  function mostrarPlanta(dados) {
    cabecalho(dados);
    relogios.length = 0;
    const linhas = document.getElementById('linhas');
    linhas.replaceChildren(...dados.linhas.map(cartao));
    tique();
  }

  function mostrarLinha(dados) {
    cabecalho(dados);
    document.getElementById('titulo').textContent = dados.linha.descricao;
    document.title = dados.linha.descricao;
    relogios.length = 0;
    document.getElementById('linhas').replaceChildren(cartao(dados.linha));
    document.getElementById('detalhe').hidden = false;
    const cab = document.querySelector('#registros thead tr');
    cab.replaceChildren(...dados.colunas.map((t, i) => el('th', dados.direita[i] ? 'direita' : null, t)));
    const corpo = document.querySelector('#registros tbody');
    corpo.replaceChildren(...dados.registros.map(r => {
      const tr = el('tr', r.tom ? 'tom-' + r.tom : null);
      r.c.forEach((t, i) => tr.appendChild(el('td', dados.direita[i] ? 'direita' : null, t)));
      return tr;
    }));
    tique();
  }

  const conexao = document.getElementById('conexao');
  let aberta = false;
  const fonte = new EventSource(idLinha ? '/eventos/linha/' + idLinha : '/eventos');
  fonte.addEventListener('painel', e => {
    const dados = JSON.parse(e.data);
    if (idLinha) mostrarLinha(dados); else mostrarPlanta(dados);
  });
  fonte.onopen = () => { aberta = true; conexao.textContent = 'ao vivo'; conexao.className = 'conexao ao-vivo'; };
  fonte.onerror = () => { aberta = false; conexao.textContent = 'reconectando…'; conexao.className = 'conexao caida'; };
  setInterval(tique, 1000);
})();
