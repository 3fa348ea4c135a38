-- cnid_normalize indexed, the same person found under both forms, and
-- the domain cnid.
CREATE EXTENSION IF NOT EXISTS quvexa;
CREATE TABLE people (name text, id text);
INSERT INTO people VALUES
  ('甲', '110105491231002'), ('甲', '11010519491231002X'), ('甲', '11010519491231002x'),
  ('乙', '130101800101002'), ('乙', ' 130101198001010022 '), ('丙', '440106199001010013'),
  ('丁', '110105194912310021'), ('戊', NULL), ('己', '');
CREATE INDEX people_cnid ON people (cnid_normalize(id));
ANALYZE people;
SET enable_seqscan = off;
EXPLAIN (COSTS OFF) SELECT name FROM people WHERE cnid_normalize(id) = cnid_normalize('110105491231002');
SELECT name, id FROM people WHERE cnid_normalize(id) = cnid_normalize('110105491231002') ORDER BY id;
RESET enable_seqscan;
SELECT cnid_normalize(id) AS person, count(*), string_agg(quote_literal(id), ', ' ORDER BY id) AS listed
  FROM people WHERE cnid_normalize(id) IS NOT NULL GROUP BY 1 HAVING count(*) > 1 ORDER BY 1;

-- The domain takes valid numbers of either form, and NULL.
CREATE TABLE registry (id cnid);
INSERT INTO registry VALUES ('11010519491231002X'), ('110105491231002'), (NULL);
INSERT INTO registry VALUES ('11010519491231002x');
INSERT INTO registry VALUES ('110105194912310021');
INSERT INTO registry VALUES ('');
SELECT '123'::cnid;
SELECT id FROM registry ORDER BY id;
