-- Every verdict and document type as cnid_check gives them, their words in
-- both languages, and NULL and empty texts.
SET datestyle = ISO;
CREATE EXTENSION quvexa;
CREATE TABLE cases (id text);
INSERT INTO cases VALUES
  ('11010519491231002X'), ('110105491231002'), ('  '), ('85596868137376'), ('4451021993X1162667'),
  ('11010519491231002x'), ('110105194912310021'), ('150204201500082605'), ('450101203408189210'),
  ('187865193802283146'), ('4.32826E+17'), ('A123456(3)'), ('110105********002X'), ('932999198501010010'),
  ('810000198706120037'), ('830000197608150047'), ('USA310068052712'), ('1234567(8)'), ('A123456789'),
  ('H1234567801'), ('12345678'), ('E12345678'), ('91350100M000100Y43'), ('91110108MA01C2R13X'),
  ('１１０１０５１９４９１２３１００２Ｘ'), ('="11010519491231002X"'), ('110105 19491231 002X'), ('11O1O519491231002X');
CREATE TABLE checked AS SELECT id, (cnid_check(id, '2025-06-30')).* FROM cases;
SELECT * FROM checked;

-- None left out.
SELECT v AS verdict_not_seen FROM unnest(enum_range(NULL::cnid_verdict)) AS v EXCEPT SELECT verdict FROM checked;
SELECT t AS doc_type_not_seen FROM unnest(enum_range(NULL::cnid_doc_type)) AS t EXCEPT SELECT doc_type FROM checked;

-- The words: Chinese by default, English with quvexa.lang, where the
-- English words are the enums' labels.
SELECT v, cnid_verdict_word(v) FROM unnest(enum_range(NULL::cnid_verdict)) AS v;
SELECT t, cnid_doc_type_word(t) FROM unnest(enum_range(NULL::cnid_doc_type)) AS t;
SET quvexa.lang = en;
SELECT count(*) FILTER (WHERE cnid_verdict_word(v) IS DISTINCT FROM v::text) AS verdicts_unlike_label
  FROM unnest(enum_range(NULL::cnid_verdict)) AS v;
SELECT count(*) FILTER (WHERE cnid_doc_type_word(t) IS DISTINCT FROM t::text) AS types_unlike_label
  FROM unnest(enum_range(NULL::cnid_doc_type)) AS t;
SELECT id, r.sex, r.notes FROM cases, cnid_check(id, '2025-06-30') AS r WHERE r.sex IS NOT NULL OR r.notes IS NOT NULL;
SET quvexa.lang = fr;
RESET quvexa.lang;

-- NULL in, NULL out; an empty text is blank.
SELECT cnid_check(NULL) IS NULL AS check_null, cnid_check('11010519491231002X', NULL) IS NULL AS check_null_day,
       cnid_valid(NULL) IS NULL AS valid_null, cnid_valid('11010519491231002X', NULL) IS NULL AS valid_null_day,
       cnid_normalize(NULL) IS NULL AS normalize_null, cnid_birth_date(NULL) IS NULL AS birth_null,
       cnid_sex(NULL) IS NULL AS sex_null, cnid_age(NULL) IS NULL AS age_null,
       cnid_age('11010519491231002X', NULL) IS NULL AS age_null_day, cnid_region(NULL) IS NULL AS region_null,
       cnid_verdict_word(NULL) IS NULL AS word_null;
SELECT * FROM cnid_check('', '2025-06-30');
SELECT cnid_valid(''), cnid_normalize(''), cnid_birth_date(''), cnid_sex(''), cnid_age(''), cnid_region('');
