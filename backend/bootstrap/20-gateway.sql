-- The local gateway's own tables: sign-in sessions, rotating refresh tokens
-- and the record of applied migrations. Local use only; idempotent, applied
-- on every start after 10-supabase-compat.sql.

create schema if not exists local_meta;
revoke all on schema local_meta from public;

create table if not exists local_meta.schema_migrations (
  name text primary key,
  checksum text not null,
  applied_at timestamptz not null default now()
);

-- Facts the gateway keeps about its data directory (e.g. that the local
-- administrator has been granted).
create table if not exists local_meta.settings (
  key text primary key,
  value text not null,
  updated_at timestamptz not null default now()
);

-- One row per signed-in device; signing out deletes it and, through the
-- cascade, its refresh tokens.
create table if not exists auth.sessions (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  refreshed_at timestamptz,
  aal text not null default 'aal1'
);
create index if not exists sessions_user_id on auth.sessions (user_id);

-- Refresh tokens are stored as SHA-256 digests only: a copy of the table
-- does not let anyone sign in. Each use revokes the token and issues a child;
-- presenting a revoked token ends the whole session.
create table if not exists auth.refresh_tokens (
  id bigserial primary key,
  token_hash text not null unique,
  user_id uuid not null references auth.users (id) on delete cascade,
  session_id uuid not null references auth.sessions (id) on delete cascade,
  parent bigint,
  revoked boolean not null default false,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists refresh_tokens_session_id on auth.refresh_tokens (session_id);

-- Recovery and e-mail change links are looked up by the digest that
-- auth.users keeps in recovery_token / email_change_token_new.
create index if not exists users_recovery_token on auth.users (recovery_token)
  where recovery_token is not null and recovery_token <> '';
create index if not exists users_email_change_token_new on auth.users (email_change_token_new)
  where email_change_token_new is not null and email_change_token_new <> '';

-- Only the gateway (the cluster's superuser) touches these.
revoke all on auth.sessions, auth.refresh_tokens from public, anon, authenticated;
revoke all on sequence auth.refresh_tokens_id_seq from public, anon, authenticated;
