-- Oracle built-ins the station's statements use, and the schema's package
-- routines, as PostgreSQL functions. A package routine PKG.NAME of schema S
-- is S.pkg__name (the SQL translation layer maps the names).

-- Oracle's NVL computes both values (unlike COALESCE): PL/pgSQL, which PostgreSQL does not
-- inline, gets both arguments computed, as SQLite's function does.
CREATE OR REPLACE FUNCTION public.nvl(a anycompatible, b anycompatible) RETURNS anycompatible
    LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RETURN coalesce(a, b); END $$;

-- The Oracle dialect's routines. Format models reach them compiled (a plan
-- text from the station's translation, which alone knows the model elements);
-- these run the plan. Numbers are taken at 15 significant digits (x::float8::numeric),
-- the precision SQLite's doubles keep, so both backends round alike.

-- The session's NLS settings, set by the station's connection.
CREATE OR REPLACE FUNCTION public.ora_nls(nome text) RETURNS text
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    v text := current_setting('tervo_nls.' || nome, true);
BEGIN
    IF v IS NULL THEN
        RAISE EXCEPTION 'Sessão sem as configurações NLS da estação (tervo_nls.%)', nome;
    END IF;
    RETURN v;
END $$;

-- A null the planner cannot fold: the operation it takes part in still computes its other operand.
CREATE OR REPLACE FUNCTION public.ora_nulo(tipo anyelement) RETURNS anyelement
    LANGUAGE plpgsql STABLE AS $$ BEGIN RETURN NULL; END $$;

-- A number to 15 significant digits: what a quotient is on both backends.
CREATE OR REPLACE FUNCTION public.ora_q15(x numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN x = 0 THEN x ELSE round(x, 14 - floor(log(abs(x)))::int) END $$;
-- Oracle's division: exact, whole operands included, to 15 significant digits.
-- The dividend is given 30 decimals, so that the quotient has far more digits than the 15
-- kept (PostgreSQL would round it at 16, and rounding twice may differ from once).
-- A zero divisor fails with Oracle's message, as on SQLite. The routine takes the divisor so that
-- the planner folds it only where the divisor is a constant zero.
CREATE OR REPLACE FUNCTION public.ora_divisor_zero(b numeric) RETURNS numeric
    LANGUAGE plpgsql IMMUTABLE AS $$ BEGIN RAISE EXCEPTION 'ORA-01476: divisor is equal to zero'; END $$;
CREATE OR REPLACE FUNCTION public.ora_div(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN a IS NULL THEN NULL WHEN b = 0 THEN public.ora_divisor_zero(b)
                ELSE public.ora_q15(trunc(a::float8::numeric, 30) / b::float8::numeric) END $$;
CREATE OR REPLACE FUNCTION public.ora_div(a numeric, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_div(a, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_div(a text, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_div(trim(a)::numeric, b) $$;
CREATE OR REPLACE FUNCTION public.ora_div(a text, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_div(trim(a)::numeric, trim(b)::numeric) $$;

-- TO_CHAR of a number without a model: its significant digits, the NLS decimal character.
CREATE OR REPLACE FUNCTION public.ora_texto_numero(valor numeric) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT replace(regexp_replace(valor::float8::numeric::text, '^(-?)0\.', '\1.'), '.',
                   substr(public.ora_nls('numericos'), 1, 1)) $$;

-- A number model's plan: fm, integer positions, decimal, fraction positions, sign,
-- currency, currency at the end, and the NLS argument's decimal, group and currency.
CREATE OR REPLACE FUNCTION public.ora_formatar_numero(valor numeric, plano text) RETURNS text
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    f text[] := string_to_array(plano, chr(31));
    fm boolean := f[1] = '1';
    inteiros text := f[2];
    fracao text := f[4];
    sinal text := f[5];
    moeda text := f[6];
    nums text := public.ora_nls('numericos');
    caractere_decimal text := coalesce(nullif(f[8], ''), substr(nums, 1, 1));
    caractere_grupo text := coalesce(nullif(f[9], ''), substr(nums, 2, 1));
    digitos_inteiros int := length(inteiros) - length(replace(replace(inteiros, '9', ''), '0', ''));
    largura int;
    r numeric;
    t text;
    parte_inteira text;
    parte_fracao text;
    impressos int;
    primeiro_zero int;
    valor_inteiro text;
    restantes int;
    corpo text := '';
    c text;
    ficam int;
    antes text := '';
    depois text := '';
    negativo boolean;
    texto_moeda text := '';
BEGIN
    IF valor IS NULL THEN
        RETURN NULL;
    END IF;
    largura := length(inteiros) + CASE WHEN f[3] <> '' THEN 1 ELSE 0 END + length(fracao)
               + CASE WHEN sinal = 'PR' THEN 2 ELSE 1 END + CASE moeda WHEN '$' THEN 1 WHEN 'L' THEN 10 ELSE 0 END;
    r := round(abs(valor)::float8::numeric, length(fracao));
    t := r::text;
    parte_inteira := split_part(t, '.', 1);
    parte_fracao := split_part(t, '.', 2);
    IF parte_inteira = '0' THEN
        parte_inteira := '';
    END IF;
    IF length(parte_inteira) > digitos_inteiros THEN
        RETURN repeat('#', largura);
    END IF;
    impressos := length(parte_inteira);
    primeiro_zero := position('0' in inteiros);
    IF primeiro_zero > 0 THEN
        t := substr(inteiros, primeiro_zero);
        impressos := greatest(impressos, length(t) - length(replace(replace(t, '9', ''), '0', '')));
    END IF;
    IF fm THEN
        ficam := CASE WHEN position('0' in fracao) = 0 THEN 0
                      ELSE length(fracao) - position('0' in reverse(fracao)) + 1 END;
        WHILE length(parte_fracao) > ficam AND right(parte_fracao, 1) = '0' LOOP
            parte_fracao := left(parte_fracao, -1);
        END LOOP;
    END IF;
    IF impressos = 0 AND digitos_inteiros > 0 AND r = 0 AND (f[3] = '' OR parte_fracao = '') THEN
        impressos := 1;
    END IF;
    valor_inteiro := lpad(parte_inteira, impressos, '0');
    restantes := digitos_inteiros;
    FOR i IN 1..length(inteiros) LOOP
        c := substr(inteiros, i, 1);
        IF c IN ('9', '0') THEN
            IF restantes <= impressos THEN
                corpo := corpo || substr(valor_inteiro, impressos - restantes + 1, 1);
            END IF;
            restantes := restantes - 1;
        ELSIF corpo <> '' THEN
            corpo := corpo || CASE WHEN c = 'G' THEN caractere_grupo ELSE ',' END;
        END IF;
    END LOOP;
    IF f[3] <> '' THEN
        corpo := corpo || CASE WHEN f[3] = 'D' THEN caractere_decimal ELSE '.' END || parte_fracao;
    END IF;
    negativo := valor < 0 AND r <> 0;
    CASE sinal
        WHEN 'P' THEN antes := CASE WHEN negativo THEN '-' WHEN fm THEN '' ELSE ' ' END;
        WHEN 'SI' THEN antes := CASE WHEN negativo THEN '-' ELSE '+' END;
        WHEN 'SF' THEN depois := CASE WHEN negativo THEN '-' ELSE '+' END;
        WHEN 'MI' THEN depois := CASE WHEN negativo THEN '-' WHEN fm THEN '' ELSE ' ' END;
        ELSE
            antes := CASE WHEN negativo THEN '<' WHEN fm THEN '' ELSE ' ' END;
            depois := CASE WHEN negativo THEN '>' WHEN fm THEN '' ELSE ' ' END;
    END CASE;
    IF moeda = '$' THEN
        texto_moeda := '$';
    ELSIF moeda = 'L' THEN
        texto_moeda := CASE WHEN f[10] = '1' THEN coalesce(f[11], '') ELSE public.ora_nls('moeda') END;
    END IF;
    t := CASE WHEN f[7] = '1' THEN antes || corpo || texto_moeda || depois ELSE antes || texto_moeda || corpo || depois END;
    IF fm OR length(t) >= largura THEN
        RETURN t;
    END IF;
    RETURN lpad(t, largura);
END $$;

-- A date model's plan: items of text, numbers, names, Roman months and AM/PM.
-- Names (three letter cases of months, abbreviations, days, abbreviations, AM, PM, then
-- the four longest lengths) come from the NLS argument or the session.
CREATE OR REPLACE FUNCTION public.ora_formatar_data(valor timestamp, plano text, nomes_argumento text) RETURNS text
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    n text[] := string_to_array(coalesce(nullif(nomes_argumento, ''), public.ora_nls('nomes')), chr(31));
    romanos text[] := ARRAY['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII'];
    item text;
    f text[];
    saida text := '';
    v bigint;
    t text;
    base int;
    lista int;
    largura int;
    micro bigint;
BEGIN
    IF valor IS NULL OR plano IS NULL THEN
        RETURN NULL;
    END IF;
    IF plano = '' THEN
        RETURN '';
    END IF;
    FOREACH item IN ARRAY string_to_array(plano, chr(30)) LOOP
        f := string_to_array(item, chr(31));
        CASE f[1]
        WHEN 'T' THEN
            saida := saida || f[2];
        WHEN 'N' THEN
            IF f[2] = 'ff' THEN
                -- The fraction's first digits, never shortened by FM.
                largura := f[4]::int;
                micro := (extract(microseconds from valor)::bigint) % 1000000;
                v := CASE WHEN largura <= 6 THEN micro / (10 ^ (6 - largura))::bigint
                          ELSE micro * (10 ^ (largura - 6))::bigint END;
                saida := saida || lpad(v::text, largura, '0');
                CONTINUE;
            END IF;
            v := CASE f[2]
                 WHEN 'ano' THEN extract(year from valor)::bigint
                 WHEN 'mes' THEN extract(month from valor)::bigint
                 WHEN 'dia' THEN extract(day from valor)::bigint
                 WHEN 'ddd' THEN extract(doy from valor)::bigint
                 WHEN 'dsem' THEN extract(dow from valor)::bigint + 1
                 WHEN 'h24' THEN extract(hour from valor)::bigint
                 WHEN 'h12' THEN (extract(hour from valor)::bigint + 11) % 12 + 1
                 WHEN 'mi' THEN extract(minute from valor)::bigint
                 WHEN 'ss' THEN floor(extract(second from valor))::bigint
                 WHEN 'q' THEN extract(quarter from valor)::bigint
                 ELSE extract(hour from valor)::bigint * 3600 + extract(minute from valor)::bigint * 60
                      + floor(extract(second from valor))::bigint END;
            IF f[3] <> '0' THEN
                v := v % f[3]::bigint;
            END IF;
            t := v::text;
            saida := saida || CASE WHEN f[5] = '1' OR length(t) >= f[4]::int THEN t ELSE lpad(t, f[4]::int, '0') END;
        WHEN 'M', 'S' THEN
            base := CASE f[3] WHEN 'U' THEN 0 WHEN 'L' THEN 40 ELSE 80 END;
            IF f[1] = 'M' THEN
                lista := CASE f[2] WHEN 'L' THEN 1 ELSE 2 END;
                t := n[base + CASE lista WHEN 1 THEN 0 ELSE 12 END + extract(month from valor)::int];
            ELSE
                lista := CASE f[2] WHEN 'L' THEN 3 ELSE 4 END;
                t := n[base + CASE lista WHEN 3 THEN 24 ELSE 31 END + extract(dow from valor)::int + 1];
            END IF;
            largura := n[120 + lista]::int;
            saida := saida || CASE WHEN f[4] = '1' THEN t ELSE rpad(t, greatest(largura, length(t))) END;
        WHEN 'R' THEN
            t := romanos[extract(month from valor)::int];
            IF f[2] = 'L' THEN
                t := lower(t);
            END IF;
            saida := saida || CASE WHEN f[3] = '1' THEN t ELSE rpad(t, 4) END;
        WHEN 'P' THEN
            base := CASE f[2] WHEN 'U' THEN 0 WHEN 'L' THEN 40 ELSE 80 END;
            t := n[base + CASE WHEN extract(hour from valor) < 12 THEN 39 ELSE 40 END];
            IF f[3] = '1' THEN
                t := regexp_replace(t, '(.)', '\1.', 'g');
            END IF;
            saida := saida || t;
        END CASE;
    END LOOP;
    RETURN saida;
END $$;

-- A TO_CHAR plan holds the date reading, the number reading and the NLS argument's names;
-- a reading the model does not allow is its error text after an E.
CREATE OR REPLACE FUNCTION public.ora_parte_plano(plano text, parte int) RETURNS text
    LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
    p text := split_part(plano, chr(29), parte);
BEGIN
    IF left(p, 1) = 'E' THEN
        RAISE EXCEPTION '%', substr(p, 2);
    END IF;
    RETURN p;
END $$;

CREATE OR REPLACE FUNCTION public.ora_to_char(valor numeric) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_texto_numero(valor) $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor double precision) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_texto_numero(valor::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor timestamp) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_formatar_data(valor, public.ora_nls('plano_data'), '') $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT valor $$;

CREATE OR REPLACE FUNCTION public.ora_to_char(valor numeric, modelo text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR plano IS NULL THEN NULL
                ELSE public.ora_formatar_numero(valor, public.ora_parte_plano(plano, 2)) END $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor double precision, modelo text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_to_char(valor::numeric, modelo, plano) $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor timestamp, modelo text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR plano IS NULL THEN NULL
                ELSE public.ora_formatar_data(valor, public.ora_parte_plano(plano, 1), split_part(plano, chr(29), 3)) END $$;
-- Text as SQLite keeps its values: a date-time text is a date, anything else a number.
CREATE OR REPLACE FUNCTION public.ora_to_char(valor text, modelo text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT CASE WHEN valor IS NULL OR plano IS NULL THEN NULL
                WHEN valor ~ '^\s*\d{4}-\d{2}-\d{2}([ T]\d{2}:\d{2}(:\d{2}(\.\d+)?)?)?\s*$'
                    THEN public.ora_to_char(valor::timestamp, modelo, plano)
                ELSE public.ora_to_char(trim(valor)::numeric, modelo, plano) END $$;
-- With the NLS argument as written (the plan holds what it says).
CREATE OR REPLACE FUNCTION public.ora_to_char(valor numeric, modelo text, nls text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_to_char(valor, modelo, plano) $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor double precision, modelo text, nls text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_to_char(valor::numeric, modelo, plano) $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor timestamp, modelo text, nls text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_to_char(valor, modelo, plano) $$;
CREATE OR REPLACE FUNCTION public.ora_to_char(valor text, modelo text, nls text, plano text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT public.ora_to_char(valor, modelo, plano) $$;

-- TO_DATE and TO_TIMESTAMP: the plan is an anchored expression and what each captured piece is.
CREATE OR REPLACE FUNCTION public.ora_ler_data(texto text, plano text) RETURNS timestamp
    LANGUAGE plpgsql STABLE AS $$
DECLARE
    partes text[] := string_to_array(plano, chr(29));
    entrada text[] := string_to_array(partes[1], chr(31));
    campos text[] := string_to_array(entrada[2], ',');
    n text[] := string_to_array(coalesce(nullif(partes[2], ''), public.ora_nls('nomes')), chr(31));
    romanos text[] := ARRAY['I', 'II', 'III', 'IV', 'V', 'VI', 'VII', 'VIII', 'IX', 'X', 'XI', 'XII'];
    m text[];
    hoje date := localtimestamp::date;
    atual int := extract(year from hoje)::int;
    t text;
    c text;
    v int;
    ano int := -1;
    mes int := -1;
    dia int := -1;
    dia_ano int := -1;
    hora int := 0;
    minuto int := 0;
    segundo int := 0;
    micro int := 0;
    hora12 int := -1;
    segundos_dia int := -1;
    meridiano text := '';
    seculo int;
BEGIN
    IF texto IS NULL OR texto = '' OR plano IS NULL THEN
        RETURN NULL;
    END IF;
    m := regexp_match(texto, entrada[1], 'i');
    IF m IS NULL THEN
        RAISE EXCEPTION 'ORA-01861: literal does not match format string';
    END IF;
    FOR i IN 1..coalesce(array_length(campos, 1), 0) LOOP
        t := m[i];
        CONTINUE WHEN t IS NULL OR t = '';
        c := campos[i];
        v := CASE WHEN t ~ '^\d+$' THEN t::int ELSE 0 END;
        IF c = 'ano' THEN
            ano := v;
        ELSIF c = 'a1' THEN
            ano := atual - atual % 10 + v;
        ELSIF c = 'a3' THEN
            ano := atual - atual % 1000 + v;
        ELSIF c = 'aa' THEN
            ano := atual - atual % 100 + v;
        ELSIF c IN ('rr', 'rrrr') THEN
            IF length(t) <= 2 THEN
                seculo := atual - atual % 100;
                IF v < 50 THEN
                    ano := CASE WHEN atual % 100 < 50 THEN seculo + v ELSE seculo + 100 + v END;
                ELSE
                    ano := CASE WHEN atual % 100 < 50 THEN seculo - 100 + v ELSE seculo + v END;
                END IF;
            ELSE
                ano := v;
            END IF;
        ELSIF c IN ('mes', 'nmes', 'rmes') THEN
            IF c = 'nmes' THEN
                mes := 0;
                FOR k IN 1..12 LOOP
                    IF upper(t) = n[k] OR upper(t) = n[12 + k] THEN
                        mes := k;
                        EXIT;
                    END IF;
                END LOOP;
            ELSIF c = 'rmes' THEN
                mes := coalesce(array_position(romanos, upper(t)), 0);
            ELSE
                mes := v;
            END IF;
            IF mes < 1 OR mes > 12 THEN
                RAISE EXCEPTION 'ORA-01843: not a valid month';
            END IF;
        ELSIF c = 'dia' THEN
            IF v < 1 OR v > 31 THEN
                RAISE EXCEPTION 'ORA-01847: day of month must be between 1 and last day of month';
            END IF;
            dia := v;
        ELSIF c = 'ddd' THEN
            IF v < 1 OR v > 366 THEN
                RAISE EXCEPTION 'ORA-01848: day of year must be between 1 and 365 (366 for leap year)';
            END IF;
            dia_ano := v;
        ELSIF c = 'h24' THEN
            IF v > 23 THEN
                RAISE EXCEPTION 'ORA-01850: hour must be between 0 and 23';
            END IF;
            hora := v;
        ELSIF c = 'h12' THEN
            IF v < 1 OR v > 12 THEN
                RAISE EXCEPTION 'ORA-01849: hour must be between 1 and 12';
            END IF;
            hora12 := v;
        ELSIF c = 'mi' THEN
            IF v > 59 THEN
                RAISE EXCEPTION 'ORA-01851: minutes must be between 0 and 59';
            END IF;
            minuto := v;
        ELSIF c = 'ss' THEN
            IF v > 59 THEN
                RAISE EXCEPTION 'ORA-01852: seconds must be between 0 and 59';
            END IF;
            segundo := v;
        ELSIF c = 'sssss' THEN
            IF v > 86399 THEN
                RAISE EXCEPTION 'ORA-01853: seconds in day must be between 0 and 86399';
            END IF;
            segundos_dia := v;
        ELSIF c = 'mer' THEN
            meridiano := upper(left(t, 1));
        ELSIF c = 'ff' THEN
            micro := rpad(left(t, 6), 6, '0')::int;
        END IF;
    END LOOP;
    IF hora12 >= 0 THEN
        hora := hora12 % 12 + CASE WHEN meridiano = 'P' THEN 12 ELSE 0 END;
    END IF;
    IF segundos_dia >= 0 THEN
        hora := segundos_dia / 3600;
        minuto := segundos_dia / 60 % 60;
        segundo := segundos_dia % 60;
    END IF;
    IF ano < 0 THEN
        ano := atual;
    END IF;
    IF ano < 1 OR ano > 9999 THEN
        RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
    END IF;
    IF dia_ano > 0 THEN
        IF dia_ano > extract(doy from make_date(ano, 12, 31)) THEN
            RAISE EXCEPTION 'ORA-01848: day of year must be between 1 and 365 (366 for leap year)';
        END IF;
        mes := extract(month from make_date(ano, 1, 1) + (dia_ano - 1))::int;
        dia := extract(day from make_date(ano, 1, 1) + (dia_ano - 1))::int;
    END IF;
    IF mes < 0 THEN
        mes := extract(month from hoje)::int;
    END IF;
    IF dia < 0 THEN
        dia := 1;
    END IF;
    IF dia > extract(day from make_date(ano, mes, 1) + interval '1 month' - interval '1 day') THEN
        RAISE EXCEPTION 'ORA-01839: date not valid for month specified';
    END IF;
    RETURN make_timestamp(ano, mes, dia, hora, minuto, segundo + micro / 1000000.0);
END $$;

CREATE OR REPLACE FUNCTION public.ora_to_date(texto text) RETURNS timestamp
    LANGUAGE sql STABLE AS $$ SELECT public.ora_ler_data(texto, public.ora_nls('plano_entrada')) $$;
CREATE OR REPLACE FUNCTION public.ora_to_date(texto text, modelo text, plano text) RETURNS timestamp
    LANGUAGE sql STABLE AS $$ SELECT public.ora_ler_data(texto, plano) $$;
CREATE OR REPLACE FUNCTION public.ora_to_date(texto text, modelo text, nls text, plano text) RETURNS timestamp
    LANGUAGE sql STABLE AS $$ SELECT public.ora_ler_data(texto, plano) $$;

-- TRUNC and ROUND: of a number to places, of a date to a unit (CC YYYY Q MM WW IW W DD DY HH MI).
CREATE OR REPLACE FUNCTION public.ora_trunc(valor numeric, casas numeric DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(valor::float8::numeric, trunc(casas)::int) $$;
CREATE OR REPLACE FUNCTION public.ora_trunc(valor double precision, casas numeric DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT trunc(valor::numeric, trunc(casas)::int) $$;
CREATE OR REPLACE FUNCTION public.ora_round(valor numeric, casas numeric DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT round(valor::float8::numeric, trunc(casas)::int) $$;
CREATE OR REPLACE FUNCTION public.ora_round(valor double precision, casas numeric DEFAULT 0) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT round(valor::numeric, trunc(casas)::int) $$;

-- A bare NULL (unknown to PostgreSQL) is a null number, as Oracle takes it.
CREATE OR REPLACE FUNCTION public.ora_trunc(valor text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_trunc(trim(valor)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_round(valor text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_round(trim(valor)::numeric) $$;

-- MOD on the decimal values: the sign of the dividend, the dividend itself for a zero divisor.
CREATE OR REPLACE FUNCTION public.ora_mod(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN b = 0 THEN a ELSE mod(a::float8::numeric, b::float8::numeric) END $$;

-- Dates of the years 1 to 9999, as the dialect keeps them on both backends.
CREATE OR REPLACE FUNCTION public.ora_data_valida(d timestamp) RETURNS timestamp
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    IF d < '0001-01-01' OR d >= '10000-01-01' THEN
        RAISE EXCEPTION 'ORA-01841: (full) year must be between -4713 and +9999, and not be 0';
    END IF;
    RETURN d;
END $$;

CREATE OR REPLACE FUNCTION public.ora_trunc_data(d timestamp, unidade text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE unidade
        WHEN 'DD' THEN date_trunc('day', d)
        WHEN 'HH' THEN date_trunc('hour', d)
        WHEN 'MI' THEN date_trunc('minute', d)
        WHEN 'MM' THEN date_trunc('month', d)
        WHEN 'YYYY' THEN date_trunc('year', d)
        WHEN 'Q' THEN date_trunc('quarter', d)
        WHEN 'CC' THEN make_timestamp((extract(year from d)::int - 1) / 100 * 100 + 1, 1, 1, 0, 0, 0)
        WHEN 'DY' THEN date_trunc('day', d) - make_interval(days => extract(dow from d)::int)
        WHEN 'IW' THEN date_trunc('week', d)
        WHEN 'WW' THEN date_trunc('day', d) - make_interval(days => (extract(doy from d)::int - 1) % 7)
        WHEN 'W' THEN date_trunc('day', d) - make_interval(days => (extract(day from d)::int - 1) % 7)
    END $$;
CREATE OR REPLACE FUNCTION public.ora_round_data(d timestamp, unidade text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE unidade
        WHEN 'DD' THEN date_trunc('day', d) + CASE WHEN extract(hour from d) >= 12 THEN interval '1 day' ELSE interval '0' END
        WHEN 'HH' THEN date_trunc('hour', d) + CASE WHEN extract(minute from d) >= 30 THEN interval '1 hour' ELSE interval '0' END
        WHEN 'MI' THEN date_trunc('minute', d) + CASE WHEN extract(second from d) >= 30 THEN interval '1 minute' ELSE interval '0' END
        WHEN 'MM' THEN date_trunc('month', d) + CASE WHEN extract(day from d) >= 16 THEN interval '1 month' ELSE interval '0' END
        WHEN 'YYYY' THEN date_trunc('year', d) + CASE WHEN extract(month from d) >= 7 THEN interval '1 year' ELSE interval '0' END
        WHEN 'Q' THEN date_trunc('quarter', d)
                      + CASE WHEN (extract(month from d)::int - 1) % 3 = 2
                                  OR ((extract(month from d)::int - 1) % 3 = 1 AND extract(day from d) >= 16)
                             THEN interval '3 months' ELSE interval '0' END
        WHEN 'CC' THEN public.ora_trunc_data(d, 'CC')
                       + CASE WHEN extract(year from d) - extract(year from public.ora_trunc_data(d, 'CC')) >= 50
                              THEN interval '100 years' ELSE interval '0' END
        -- Weeks: the nearest start, half a week either way.
        ELSE public.ora_trunc_data(d + interval '3 days 12 hours', unidade)
    END $$;
CREATE OR REPLACE FUNCTION public.ora_trunc(valor timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_trunc_data(valor, 'DD') $$;
CREATE OR REPLACE FUNCTION public.ora_trunc(valor timestamp, formato text, unidade text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_trunc_data(valor, unidade) $$;
CREATE OR REPLACE FUNCTION public.ora_round(valor timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_round_data(valor, 'DD') $$;
CREATE OR REPLACE FUNCTION public.ora_round(valor timestamp, formato text, unidade text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_round_data(valor, unidade) $$;

-- Date arithmetic: days added (fractions to the nearest second), days between.
-- In PL/pgSQL, so that the date is computed (and fails where it fails) even when the days are null,
-- as on SQLite: an inlined SQL body would let the planner fold a null into the whole expression.
CREATE OR REPLACE FUNCTION public.ora_data_mais(d timestamp, dias numeric) RETURNS timestamp
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN public.ora_data_valida(date_trunc('second', d) + make_interval(secs => round((dias * 86400)::float8::numeric)::float8));
END $$;
CREATE OR REPLACE FUNCTION public.ora_data_mais(d timestamp, dias double precision) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(d, dias::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_data_menos(d timestamp, dias numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(d, -dias) $$;
CREATE OR REPLACE FUNCTION public.ora_data_menos(d timestamp, dias double precision) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(d, -dias::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_data_menos(a timestamp, b timestamp) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_q15(trunc(extract(epoch from (a - b)), 30) / 86400) $$;
CREATE OR REPLACE FUNCTION public.ora_data_menos(d timestamp, dias text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(d, -(trim(dias)::numeric)) $$;

-- Operands whose kind the statement does not tell (columns): a date and days as Oracle adds
-- them, and the difference of two dates in days, as a routine the translation calls.
CREATE OR REPLACE FUNCTION public.ora_dias_mais_data(dias numeric, d timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(d, dias) $$;
DO $$
BEGIN
    IF to_regoperator('public.+(timestamp without time zone,numeric)') IS NULL THEN
        CREATE OPERATOR public.+ (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = public.ora_data_mais);
    END IF;
    IF to_regoperator('public.+(numeric,timestamp without time zone)') IS NULL THEN
        CREATE OPERATOR public.+ (LEFTARG = numeric, RIGHTARG = timestamp, FUNCTION = public.ora_dias_mais_data);
    END IF;
    IF to_regoperator('public.-(timestamp without time zone,numeric)') IS NULL THEN
        CREATE OPERATOR public.- (LEFTARG = timestamp, RIGHTARG = numeric, FUNCTION = public.ora_data_menos);
    END IF;
END $$;
-- + - and * of anything but whole literals: numbers as decimals to 15 significant digits (taken
-- at 15 digits first, as SQLite's doubles hold them), a date and days, days between dates.
-- Text (an untyped parameter, a literal) is a number, as Oracle converts it.
-- Values of a few places (weights, counts) add exactly within 15 digits: no rounding to do.
CREATE OR REPLACE FUNCTION public.ora_mais(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN scale(a) <= 6 AND scale(b) <= 6 AND abs(a) < 1e9 AND abs(b) < 1e9 THEN a + b
                ELSE public.ora_q15(a::float8::numeric + b::float8::numeric) END $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a numeric, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_mais(a, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a text, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_mais(trim(a)::numeric, b) $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a text, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_mais(trim(a)::numeric, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a timestamp, b numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(a, b) $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a numeric, b timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(b, a) $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a timestamp, b text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(a, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_mais(a text, b timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(b, trim(a)::numeric) $$;

CREATE OR REPLACE FUNCTION public.ora_menos(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN scale(a) <= 6 AND scale(b) <= 6 AND abs(a) < 1e9 AND abs(b) < 1e9 THEN a - b
                ELSE public.ora_q15(a::float8::numeric - b::float8::numeric) END $$;
CREATE OR REPLACE FUNCTION public.ora_menos(a numeric, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_menos(a, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_menos(a text, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_menos(trim(a)::numeric, b) $$;
CREATE OR REPLACE FUNCTION public.ora_menos(a text, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_menos(trim(a)::numeric, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_menos(a timestamp, b numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(a, -b) $$;
CREATE OR REPLACE FUNCTION public.ora_menos(a timestamp, b text) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_mais(a, -(trim(b)::numeric)) $$;
CREATE OR REPLACE FUNCTION public.ora_menos(a timestamp, b timestamp) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_data_menos(a, b) $$;

CREATE OR REPLACE FUNCTION public.ora_vezes(a numeric, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_q15(a::float8::numeric * b::float8::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_vezes(a numeric, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_vezes(a, trim(b)::numeric) $$;
CREATE OR REPLACE FUNCTION public.ora_vezes(a text, b numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_vezes(trim(a)::numeric, b) $$;
CREATE OR REPLACE FUNCTION public.ora_vezes(a text, b text) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$ SELECT public.ora_vezes(trim(a)::numeric, trim(b)::numeric) $$;

CREATE OR REPLACE FUNCTION public.last_day(d timestamp) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$
    SELECT date_trunc('month', d) + interval '1 month' - interval '1 day' + (d - date_trunc('day', d)) $$;
-- The last day of a month goes to the last day of the other.
CREATE OR REPLACE FUNCTION public.add_months(d timestamp, meses numeric) RETURNS timestamp
    LANGUAGE sql IMMUTABLE AS $$
    SELECT public.ora_data_valida(CASE WHEN d = public.last_day(d)
                  OR extract(day from d) > extract(day from public.last_day(date_trunc('month', d)
                                                   + make_interval(months => trunc(meses)::int)))
                THEN public.last_day(date_trunc('month', d) + make_interval(months => trunc(meses)::int))
                     + (d - date_trunc('day', d))
                ELSE d + make_interval(months => trunc(meses)::int) END) $$;
CREATE OR REPLACE FUNCTION public.months_between(a timestamp, b timestamp) RETURNS numeric
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN extract(day from a) = extract(day from b)
                  OR (extract(day from a) = extract(day from public.last_day(a))
                      AND extract(day from b) = extract(day from public.last_day(b)))
                THEN (extract(year from a) - extract(year from b)) * 12 + extract(month from a) - extract(month from b)
                -- The rest on a month of 31 days, time of day included.
                ELSE public.ora_q15((((extract(year from a) - extract(year from b)) * 12 + extract(month from a)
                                      - extract(month from b)) * 2678400
                                     + (extract(day from a) - extract(day from b)) * 86400
                                     + (extract(hour from a) * 3600 + extract(minute from a) * 60
                                        + floor(extract(second from a)))
                                     - (extract(hour from b) * 3600 + extract(minute from b) * 60
                                        + floor(extract(second from b))) + 0.000000000000000000000000000000)
                                    / 2678400) END $$;

-- GREATEST and LEAST as Oracle's: null when any value is null (PostgreSQL's own let nulls go).
CREATE OR REPLACE FUNCTION public.ora_greatest(VARIADIC v anycompatiblearray) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN (SELECT max(x) FROM unnest(v) x) END $$;
CREATE OR REPLACE FUNCTION public.ora_least(VARIADIC v anycompatiblearray) RETURNS anycompatible
    LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN array_position(v, NULL) IS NULL THEN (SELECT min(x) FROM unnest(v) x) END $$;

-- INSTR of two arguments (the dialect refuses the others).
CREATE OR REPLACE FUNCTION public.instr(texto text, procurado text) RETURNS integer
    LANGUAGE sql IMMUTABLE AS $$ SELECT strpos(texto, procurado) $$;

CREATE OR REPLACE FUNCTION public.to_number(text) RETURNS numeric
    LANGUAGE plpgsql IMMUTABLE AS $$
BEGIN
    RETURN trim($1)::numeric;
EXCEPTION WHEN invalid_text_representation THEN
    RAISE EXCEPTION 'ORA-01722: invalid number';
END $$;

-- Package variables live for the session, as Oracle's do.
CREATE OR REPLACE FUNCTION public.ora_set_package_var(name text, value text) RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('tervo_pkg.' || replace(lower(name), '.', '__'), coalesce(value, ''), false) $$;
CREATE OR REPLACE FUNCTION public.ora_set_package_var(name text, value numeric) RETURNS void
    LANGUAGE sql AS $$ SELECT public.ora_set_package_var(name, value::text) $$;
CREATE OR REPLACE FUNCTION public.ora_set_package_var(name text, value timestamp) RETURNS void
    LANGUAGE sql AS $$ SELECT public.ora_set_package_var(name, to_char(value, 'YYYY-MM-DD HH24:MI:SS')) $$;
CREATE OR REPLACE FUNCTION public.ora_package_var(name text) RETURNS text
    LANGUAGE sql STABLE AS $$ SELECT nullif(current_setting('tervo_pkg.' || replace(lower(name), '.', '__'), true), '') $$;

CREATE OR REPLACE FUNCTION tervo.pkg_tervo__set_empresa(codigo numeric) RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('tervo_pkg.empresa', codigo::text, false) $$;
CREATE OR REPLACE FUNCTION tervo.pkg_tervo__get_empresa() RETURNS numeric
    LANGUAGE sql STABLE AS $$ SELECT coalesce(nullif(current_setting('tervo_pkg.empresa', true), '')::numeric, 1) $$;

CREATE OR REPLACE FUNCTION tervo.set_nls_parameters() RETURNS void
    LANGUAGE sql AS $$ SELECT set_config('DateStyle', 'ISO, DMY', false) $$;

-- Role activation with a password: the password's SHA-256 is the setting kept
-- in tervo.config_papel (none set: the role is open, as on a fresh install).
CREATE OR REPLACE FUNCTION tervo.habilitar_papel(senha text) RETURNS void
    LANGUAGE plpgsql AS $$
DECLARE
    esperado text;
BEGIN
    SELECT senha_papel_sha256 INTO esperado FROM tervo.config_papel LIMIT 1;
    IF coalesce(esperado, '') <> '' AND esperado <> encode(sha256(convert_to(coalesce(senha, ''), 'UTF8')), 'hex') THEN
        RAISE EXCEPTION 'ORA-01979: missing or invalid password for role ''TERVO_USER''';
    END IF;
    IF EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'tervo_user') AND pg_has_role('tervo_user', 'MEMBER') THEN
        EXECUTE 'SET ROLE tervo_user';
    END IF;
END $$;

CREATE OR REPLACE FUNCTION tervo.pkg_erro__mensagem_erro(mensagem text) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT m.mensagem FROM tervo.mensagem_erro m
                      WHERE strpos($1, m.padrao) > 0
                      ORDER BY length(m.padrao) DESC, m.id_mensagem_erro LIMIT 1), $1) $$;

-- An order bound to a shift is visible only while that shift runs.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_linha_producao__visualizaopturno(op numeric) RETURNS numeric
    LANGUAGE sql STABLE AS $$
    SELECT coalesce((SELECT CASE WHEN t.hora_inicio_turno IS NULL OR t.hora_fim_turno IS NULL THEN 1
                                 WHEN to_char(localtimestamp, 'HH24:MI') BETWEEN t.hora_inicio_turno AND t.hora_fim_turno THEN 1
                                 ELSE 0 END
                       FROM tervo_pcp.tabela_pcp t WHERE t.id_tabela_pcp = $1), 1)::numeric $$;

CREATE OR REPLACE FUNCTION tervo_pcp.pkg_historico_horas_tabela_pcp__situacao_tabela_pcp(op numeric) RETURNS text
    LANGUAGE sql STABLE AS $$
    SELECT CASE situacao WHEN 'I' THEN 'Iniciada' WHEN 'F' THEN 'Finalizada' WHEN 'C' THEN 'Cancelada'
                         ELSE 'Programada' END
      FROM tervo_pcp.tabela_pcp WHERE id_tabela_pcp = $1 $$;

CREATE OR REPLACE FUNCTION tervo_pcp.pkg_parametro_balanca_item__setar_porta_serial_balanca(item numeric, porta text) RETURNS void
    LANGUAGE sql AS $$ UPDATE tervo_pcp.parametro_balanca_item SET porta = $2 WHERE id_parametro_balanca_item = $1 $$;

CREATE OR REPLACE FUNCTION tervo_ven.pkg_layout_exp__setar_data_utilizacao(id_layout numeric) RETURNS void
    LANGUAGE sql AS $$ UPDATE tervo_ven.layout_exp SET data_utilizacao = localtimestamp(0) WHERE id_layout_exp = $1 $$;

CREATE OR REPLACE FUNCTION tervo_fis.pkg_inconsistencia_contabil__grava_inconsistencia() RETURNS void
    LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO tervo_fis.inconsistencia_contabilizacao (codigo_empresa, data, chave, especie, documento, descricao_erro)
        SELECT codigo_empresa, data, chave, especie, documento, descricao_erro FROM tervo_fis.inconsistencia_pendente;
    DELETE FROM tervo_fis.inconsistencia_pendente;
END $$;

CREATE OR REPLACE FUNCTION tervo_fis.pkg_inconsistencia_contabil__zera_inconsistencia() RETURNS void
    LANGUAGE sql AS $$ SELECT NULL::void $$;

CREATE OR REPLACE FUNCTION tervo_pcp.pkg_conta_corrente_lote__incluir(
    p_id_lote_entrada numeric, p_id_documento numeric, p_id_item_documento numeric, p_id_nota_fiscal numeric,
    p_id_item_nota_fiscal numeric, p_id_ordem numeric, p_sequencial_produto numeric, p_codigo_almoxarifado numeric,
    p_numero_caixa text, p_data_producao timestamp, p_peso numeric, p_id_lote_origem numeric,
    p_tipo_movimento numeric, p_especie_movimento text, p_observacao text, p_estorno text, p_quantidade numeric)
    RETURNS void LANGUAGE sql AS $$
    INSERT INTO tervo_pcp.conta_corrente_lote (id_conta_corrente_lote, id_lote_entrada, id_documento, id_item_documento,
        id_nota_fiscal, id_item_nota_fiscal, id_ordem, sequencial_produto, codigo_almoxarifado, numero_caixa,
        data_producao, peso, id_lote_origem, tipo_movimento, especie_movimento, observacao, estorno, quantidade,
        data_criacao)
    VALUES (nextval('tervo_pcp.sq_conta_corrente_lote'), $1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12, $13, $14,
            $15, $16, $17, localtimestamp(0)) $$;

-- pkg_lote_entrada: a lot entry deleted while v_cancelando_impressao is 1 is a
-- label that was not printed; the box and v_motivo_nao_impressao are kept.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_lote_entrada__registrar_nao_impressao() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF coalesce(public.ora_package_var('tervo_pcp.pkg_lote_entrada.v_cancelando_impressao'), '0')::numeric = 1 THEN
        INSERT INTO tervo_pcp.lote_entrada_nao_impresso (id_lote_entrada, numero_caixa, sequencial_produto, peso,
            id_linha_producao, id_tabela_pcp, motivo, data_criacao, usuario_criacao)
        VALUES (OLD.id_lote_entrada, OLD.numero_caixa, OLD.sequencial_produto, OLD.peso, OLD.id_linha_producao,
                OLD.id_tabela_pcp, public.ora_package_var('tervo_pcp.pkg_lote_entrada.v_motivo_nao_impressao'),
                localtimestamp(0), upper(current_user));
    END IF;
    RETURN OLD;
END $$;
CREATE OR REPLACE TRIGGER tg_lote_entrada_nao_impressao AFTER DELETE ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.pkg_lote_entrada__registrar_nao_impressao();

-- A production record written, inserted or changed (also through its lot
-- entry's shown columns), takes as its change counter the id of the transaction
-- that writes it, so that the monitor reads it again. Ids and sequence values are
-- drawn before their commit, in another order; so the monitor does not read from
-- the highest counter it has seen but from horizonte_versao: the lowest
-- transaction id still running when it last read. Every transaction below that
-- had ended by then, and what it committed was read.
CREATE OR REPLACE FUNCTION tervo_pcp.tg_producao_automatica_versao() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    NEW.versao := pg_current_xact_id()::text::numeric;
    RETURN NEW;
END $$;
CREATE OR REPLACE TRIGGER tg_producao_automatica_versao
    BEFORE INSERT OR UPDATE ON tervo_pcp.producao_automatica
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_producao_automatica_versao();

-- Stable, so that it sees the snapshot of the statement that calls it.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_producao_automatica__horizonte_versao() RETURNS numeric
    LANGUAGE sql STABLE AS $$ SELECT pg_snapshot_xmin(pg_current_snapshot())::text::numeric $$;

CREATE OR REPLACE FUNCTION tervo_pcp.tg_lote_entrada_monitor() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    UPDATE tervo_pcp.producao_automatica SET versao = versao WHERE id_lote_entrada = OLD.id_lote_entrada;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER tg_lote_entrada_monitor_alterado
    AFTER UPDATE OF id_tabela_pcp, numero_caixa, peso, tara_total, quantidade, data_etiqueta
    ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_lote_entrada_monitor();
CREATE OR REPLACE TRIGGER tg_lote_entrada_monitor_excluido
    AFTER DELETE ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_lote_entrada_monitor();

-- Lots of one production day are opened and filled by one station at a time:
-- held until the caller's transaction ends, so the day's lot sequence and a
-- lot's produced weight are read and written with no other station in between.
CREATE OR REPLACE FUNCTION tervo_pcp.pkg_lote_separacao__bloquear_dia(p_data_lote timestamp) RETURNS numeric
    LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(724310, to_char(p_data_lote, 'YYYYMMDD')::integer);
    RETURN 1;
END $$;

-- An order item's produced boxes and weight (its lot entries with producao = 1)
-- follow every insert, delete and change of a lot entry in the writer's own
-- transaction, so they equal the entries' sum at every commit.
CREATE OR REPLACE FUNCTION tervo_pcp.tg_lote_entrada_produzido() RETURNS trigger
    LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' AND OLD.producao = 1 AND OLD.id_item_tabela_pcp IS NOT NULL THEN
        UPDATE tervo_pcp.item_tabela_pcp_produzido
           SET caixas = caixas - 1, peso = peso - coalesce(OLD.peso, 0),
               caixas_com_peso = caixas_com_peso - CASE WHEN OLD.peso IS NULL THEN 0 ELSE 1 END
         WHERE id_item_tabela_pcp = OLD.id_item_tabela_pcp;
    END IF;
    IF TG_OP <> 'DELETE' AND NEW.producao = 1 AND NEW.id_item_tabela_pcp IS NOT NULL THEN
        INSERT INTO tervo_pcp.item_tabela_pcp_produzido AS t (id_item_tabela_pcp, caixas, peso, caixas_com_peso)
        VALUES (NEW.id_item_tabela_pcp, 1, coalesce(NEW.peso, 0), CASE WHEN NEW.peso IS NULL THEN 0 ELSE 1 END)
        ON CONFLICT (id_item_tabela_pcp) DO UPDATE
           SET caixas = t.caixas + 1, peso = t.peso + excluded.peso,
               caixas_com_peso = t.caixas_com_peso + excluded.caixas_com_peso;
    END IF;
    RETURN NULL;
END $$;
CREATE OR REPLACE TRIGGER tg_lote_entrada_produzido
    AFTER INSERT OR DELETE OR UPDATE OF producao, peso, id_item_tabela_pcp ON tervo_pcp.lote_entrada
    FOR EACH ROW EXECUTE FUNCTION tervo_pcp.tg_lote_entrada_produzido();
