-- Door-lock record store, embedded form: Client.db (SQLite) in the program's directory.
-- Date-times are local times as text 'YYYY-MM-DD HH:MM:SS'; no time is NULL.

-- Per room: the start time of the last new guest card issued for it.
CREATE TABLE T_Room (
  RoomNo          TEXT NOT NULL PRIMARY KEY,  -- building, floor and room code joined
  LastCheckInTime TEXT
);

-- History of issued cards, one row per issue request, and of checkouts (CardType 2).
CREATE TABLE T_IssueCardRecord (
  Id              INTEGER PRIMARY KEY,
  RegisterId      TEXT,
  CardNo          TEXT,                       -- card number in decimal, '0' when none
  RoomNo          TEXT,
  CardType        INTEGER,                    -- 1: door-lock guest card; 2: checkout, no card touched
  LastCheckInTime TEXT,                       -- start time written on the card
  CheckInTime     TEXT,
  CheckOutTime    TEXT,
  IsCopy          INTEGER CHECK (IsCopy IN (0, 1)),
  GuestName       TEXT,
  OpratingTime    TEXT,                       -- when the row was written
  EncoderNo       INTEGER NOT NULL DEFAULT 1  -- which encoder wrote the card: 1, 2 ([Encoder2]) ...
);
