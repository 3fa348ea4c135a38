-- Texts no list should hold: a megabyte long, every character, bytes that
-- are not UTF-8. Each gets a verdict; none stops the query.
SET datestyle = ISO;
CREATE EXTENSION IF NOT EXISTS quvexa;
SELECT length(t) AS characters, r.verdict, r.doc_type, r.number, length(r.notes) AS notes_length
  FROM (VALUES (repeat('1', 1048576)), (repeat('身', 1048576 / 3)), (repeat('X', 1048577)),
               (repeat(' ', 524288) || '11010519491231002X' || repeat(' ', 524288)),
               (repeat('1101051949123100', 65536)), (repeat('*', 1048576)),
               ('="' || repeat('1', 1048576) || '"'), (repeat('１', 1048576 / 3))) AS c(t),
       cnid_check(t, '2025-06-30') AS r;
SELECT length(cnid_normalize(repeat(' ', 1048576) || '110105491231002')) AS normalized_length;

-- Every character of the Basic Multilingual Plane before the surrogates,
-- alone and in front of a valid number.
SELECT r.verdict, count(*)
  FROM generate_series(1, 55295) AS cp, cnid_check(chr(cp::int) || '11010519491231002X', '2025-06-30') AS r
  GROUP BY 1 ORDER BY 1;
SELECT to_hex(cp) AS blank_before_a_number
  FROM generate_series(1, 55295) AS cp WHERE cnid_valid(chr(cp::int) || '11010519491231002X', '2025-06-30');
SELECT count(*) FILTER (WHERE cnid_valid(chr(cp::int), '2025-06-30')) AS valid_characters,
       count(cnid_normalize(chr(cp::int))) AS normalized
  FROM generate_series(1, 55295) AS cp;

-- A SQL_ASCII database keeps bytes of no encoding; the library takes them.
CREATE DATABASE quvexa_ascii ENCODING 'SQL_ASCII' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0;
\c quvexa_ascii
CREATE EXTENSION quvexa;
SET datestyle = ISO;
SELECT r.verdict, r.doc_type, r.number, cnid_normalize(t), cnid_region(t)
  FROM (VALUES (E'\xff11010519491231002X'), (E'11010519491231002X\xc3'), (E'\xc0\xaf'),
               (E'\xed\xa0\x80'), (E'1101051949\xe4\xb8'), (E'  11010519491231002X\xa0'),
               (E'\xef\xbc\x91' || '1010519491231002X'), ('11010519491231002X')) AS c(t),
       cnid_check(t, '2025-06-30') AS r;
-- Bytes 1 to 255 in turn, in runs long and short: binary garbage without NUL.
SELECT r.verdict, count(*)
  FROM generate_series(1, 2000) AS i,
       LATERAL (SELECT string_agg(chr(1 + (i * 7919 + k * 104729) % 255), '') AS t
                FROM generate_series(1, 1 + i % 40) AS k) AS g,
       cnid_check(g.t, '2025-06-30') AS r
  GROUP BY 1 ORDER BY 1;
SELECT count(cnid_normalize(t)) AS normalized, count(*) FILTER (WHERE cnid_valid(t, '2025-06-30')) AS valid,
       count(cnid_birth_date(t)) AS birth_dates, count(cnid_sex(t)) AS sexes, count(cnid_region(t)) AS regions
  FROM (SELECT string_agg(chr(128 + (i + k) % 128), '') || '11010519491231002X' AS t
        FROM generate_series(1, 500) AS i, generate_series(1, 18) AS k GROUP BY i) AS g;
\c quvexa_regression
DROP DATABASE quvexa_ascii;
