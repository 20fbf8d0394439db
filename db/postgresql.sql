-- Door-lock record store, shared form: one PostgreSQL database for several workstations.
-- Date-times are local times; no time is NULL.

-- Per room: the start time of the last new guest card issued for it.
CREATE TABLE T_Room (
  RoomNo          text PRIMARY KEY,           -- building, floor and room code joined
  LastCheckInTime timestamp without time zone
);

-- History of issued cards, one row per issue request, and of checkouts (CardType 2).
CREATE TABLE T_IssueCardRecord (
  Id              bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  RegisterId      text,
  CardNo          text,                       -- card number in decimal, '0' when none
  RoomNo          text,
  CardType        integer,                    -- 1: door-lock guest card; 2: checkout, no card touched
  LastCheckInTime timestamp without time zone, -- start time written on the card
  CheckInTime     timestamp without time zone,
  CheckOutTime    timestamp without time zone,
  IsCopy          boolean,
  GuestName       text,
  OpratingTime    timestamp without time zone, -- when the row was written
  EncoderNo       integer NOT NULL DEFAULT 1  -- which encoder wrote the card: 1, 2 ([Encoder2]) ...
);
