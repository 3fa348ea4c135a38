-- quvexa: Chinese citizen identity numbers (GB 11643) checked with libquvexa.
\echo Use "CREATE EXTENSION quvexa" to load this file. \quit

-- The labels are libquvexa's English words (quvexa-check --lang en), in the
-- library's order, which is the order quvexa-check lists its counts in; the
-- module finds each value by its word and refuses a library whose words
-- are not all here.
CREATE TYPE cnid_verdict AS ENUM (
    'valid', 'valid-upgraded', 'blank', 'bad-length', 'bad-character', 'lowercase-x', 'bad-check',
    'bad-date', 'future-date', 'unknown-region', 'spreadsheet-damaged', 'other-document', 'masked',
    'unknown-nationality');

CREATE TYPE cnid_doc_type AS ENUM (
    'resident-id', 'hk-macao-residence-permit', 'taiwan-residence-permit',
    'foreign-permanent-resident-id', 'foreign-permanent-resident-id-old', 'hong-kong-id', 'macao-id',
    'taiwan-id', 'hk-macao-travel-permit', 'taiwan-travel-permit', 'chinese-passport',
    'social-credit-code', 'unrecognised');

-- quvexa-check's columns for one text; NULL where it leaves one empty.
-- sex and notes are in the language of quvexa.lang.
CREATE TYPE cnid_result AS (
    number text,
    verdict cnid_verdict,
    doc_type cnid_doc_type,
    province text,
    city text,
    county text,
    birth_date date,
    sex text,
    age integer,
    notes text);

-- Volatility, as the answers depend:
--   IMMUTABLE  on the arguments alone: a fixed far-future day stands in for
--              today, and the region table is not asked;
--   STABLE     also on quvexa.region_file (whether a region is known, its
--              names) or quvexa.lang (the words).
-- A DEFAULT current_date is evaluated by the caller, so it does not make
-- a function STABLE; cnid_valid and cnid_check are STABLE for the region
-- table alone.

-- The 18-character form of a citizen's number (a 15-digit one upgraded;
-- blanks around it, full-width characters and a lowercase x mended). NULL
-- unless the library reads a resident identity number with the right check
-- character and a real birth date: an unknown region still gives it,
-- another document, a masked or damaged text never does.
CREATE FUNCTION cnid_normalize(id text) RETURNS text
    AS 'MODULE_PATHNAME', 'cnid_normalize'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

-- Valid or valid-upgraded on the day today.
CREATE FUNCTION cnid_valid(id text, today date DEFAULT current_date) RETURNS boolean
    AS 'MODULE_PATHNAME', 'cnid_valid'
    LANGUAGE C STABLE STRICT PARALLEL SAFE;

CREATE FUNCTION cnid_check(id text, today date DEFAULT current_date) RETURNS cnid_result
    AS 'MODULE_PATHNAME', 'cnid_check'
    LANGUAGE C STABLE STRICT PARALLEL SAFE;

-- What the number says, whatever the day: a birth date after today is
-- still given.
CREATE FUNCTION cnid_birth_date(id text) RETURNS date
    AS 'MODULE_PATHNAME', 'cnid_birth_date'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION cnid_sex(id text) RETURNS text
    AS 'MODULE_PATHNAME', 'cnid_sex'
    LANGUAGE C STABLE STRICT PARALLEL SAFE;

-- Completed years (周岁) on age_on; NULL when born after it.
CREATE FUNCTION cnid_age(id text, age_on date DEFAULT current_date) RETURNS integer
    AS 'MODULE_PATHNAME', 'cnid_age'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION cnid_region(id text) RETURNS text
    AS 'MODULE_PATHNAME', 'cnid_region'
    LANGUAGE C STABLE STRICT PARALLEL SAFE;

CREATE FUNCTION cnid_verdict_word(cnid_verdict) RETURNS text
    AS 'MODULE_PATHNAME', 'cnid_verdict_word'
    LANGUAGE C STABLE STRICT PARALLEL SAFE;

CREATE FUNCTION cnid_doc_type_word(cnid_doc_type) RETURNS text
    AS 'MODULE_PATHNAME', 'cnid_doc_type_word'
    LANGUAGE C STABLE STRICT PARALLEL SAFE;

-- Text holding a number valid on the day it is stored. A birth date that
-- was in the future only moves into the past, so a stored value stays
-- valid and a dump restores.
CREATE DOMAIN cnid AS text CONSTRAINT cnid_valid CHECK (cnid_valid(VALUE));
