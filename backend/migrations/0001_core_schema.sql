-- Core schema: accounts, items, access, relations, type details and the
-- per-user state around them. Every table has row-level security; the client
-- reads a few tables directly (policies below) and writes only through the
-- procedures of the later migrations, which run as security definer.

-- Internal helpers live outside the exposed schema, so they are not callable
-- over the REST interface.
create schema if not exists app;
revoke all on schema app from public;
grant usage on schema app to anon, authenticated, service_role;

-- Accounts ----------------------------------------------------------------------

create table public.profiles (
  id uuid primary key references auth.users (id) on delete cascade,
  display_name text,
  approved boolean not null default false,
  is_admin boolean not null default false,
  created_at timestamptz not null default now(),
  last_action_at timestamptz,
  constraint profiles_display_name_len
    check (display_name is null or char_length(display_name) between 5 and 40),
  constraint profiles_display_name_trimmed
    check (display_name is null or display_name = btrim(display_name))
);
-- Names are unique ignoring letter case.
create unique index profiles_display_name_ci on public.profiles (lower(display_name))
  where display_name is not null;

create table public.user_prefs (
  user_id uuid not null references public.profiles (id) on delete cascade,
  key text not null check (char_length(key) between 1 and 100),
  value jsonb,
  updated_at timestamptz not null default now(),
  primary key (user_id, key)
);

-- Sender addresses whose mail is captured for the user. An address routes to
-- one account only.
create table public.user_inbound_address (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references public.profiles (id) on delete cascade,
  email text not null check (email = btrim(email) and email ~ '^[^\s@]+@[^\s@]+\.[^\s@]+$'),
  verified_at timestamptz,
  created_at timestamptz not null default now()
);
create unique index user_inbound_address_email_ci on public.user_inbound_address (lower(email));
create index user_inbound_address_user on public.user_inbound_address (user_id, created_at);

-- Items -------------------------------------------------------------------------

create table public.items (
  id uuid primary key default gen_random_uuid(),
  type text not null check (type in (
    'space', 'project', 'task', 'note', 'list', 'file', 'event', 'place',
    'contact', 'mail', 'chat', 'tag', 'folder', 'note_folder', 'list_folder',
    'mail_folder', 'contact_folder', 'chat_folder', 'place_folder')),
  title text,
  body text,
  version integer not null default 1 check (version >= 1),
  created_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_by uuid references public.profiles (id) on delete set null,
  updated_at timestamptz not null default now(),
  -- Set while the item has no active owner (the last owner renounced it).
  trashed_at timestamptz
);
create index items_type on public.items (type);
create index items_created_by on public.items (created_by);

-- Granted access. Every owner (co-owner) has a row with level 'owner'; a
-- renounced owner keeps the row with renounced_at set while the item sits in
-- their trash.
create table public.item_access (
  item_id uuid not null references public.items (id) on delete cascade,
  user_id uuid not null references public.profiles (id) on delete cascade,
  level text not null check (level in ('owner', 'editor', 'commenter', 'reader')),
  -- 'share' (an accepted offer or creation) or 'assignment' (task assignee).
  source text not null default 'share' check (source in ('share', 'assignment')),
  granted_by uuid references public.profiles (id) on delete set null,
  granted_at timestamptz not null default now(),
  renounced_at timestamptz,
  primary key (item_id, user_id),
  check (renounced_at is null or level = 'owner')
);
create index item_access_user on public.item_access (user_id, item_id) where renounced_at is null;

-- Offers waiting for the recipient's answer; accepting turns one into a grant.
create table public.access_offers (
  item_id uuid not null references public.items (id) on delete cascade,
  user_id uuid not null references public.profiles (id) on delete cascade,
  level text not null check (level in ('owner', 'editor', 'commenter', 'reader')),
  offered_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  hidden boolean not null default false,
  primary key (item_id, user_id)
);
create index access_offers_user on public.access_offers (user_id);

create table public.relations (
  from_id uuid not null references public.items (id) on delete cascade,
  to_id uuid not null references public.items (id) on delete cascade,
  kind text not null check (char_length(kind) between 1 and 40),
  created_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (from_id, to_id, kind),
  check (from_id <> to_id)
);
create index relations_to on public.relations (to_id, kind);
-- A symmetric link is stored once, whichever way it was made.
create unique index relations_connected_once on public.relations
  (least(from_id, to_id), greatest(from_id, to_id)) where kind = 'connected_to';

-- Type details (one row per item of the type) -------------------------------------

create table public.task_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  status text not null default 'todo' check (status in ('todo', 'in_progress', 'done', 'cancelled')),
  priority integer check (priority between 1 and 3),
  start_at timestamptz,
  due_at timestamptz,
  completed_at timestamptz
);

create table public.event_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  starts_at timestamptz,
  ends_at timestamptz,
  location_text text,
  is_all_day boolean not null default false,
  timezone text,
  rrule text,
  status text
);

create table public.event_exceptions (
  item_id uuid not null references public.items (id) on delete cascade,
  original_start timestamptz not null,
  cancelled boolean not null default false,
  starts_at timestamptz,
  ends_at timestamptz,
  title text,
  location_text text,
  primary key (item_id, original_start)
);

create table public.place_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  lat double precision check (lat between -90 and 90),
  lng double precision check (lng between -180 and 180),
  address text,
  country_code text check (country_code ~ '^[A-Z]{2}$'),
  city text,
  region text,
  postal text,
  category text
);

create table public.project_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  start_date date,
  end_date date,
  icon text
);

create table public.space_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  kind text not null default 'family',
  icon text
);

create table public.contact_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  emails text[] not null default '{}',
  phones text[] not null default '{}',
  birthday date,
  company text,
  position text,
  linked_user_id uuid references public.profiles (id) on delete set null
);
create index contact_details_linked on public.contact_details (linked_user_id);

create table public.mail_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  from_addr text not null,
  from_name text,
  to_addrs text[] not null default '{}',
  cc_addrs text[] not null default '{}',
  sent_at timestamptz,
  direction text not null default 'inbound',
  message_id_header text
);

-- List entries: the whole array, versioned with the item.
create table public.list_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  rows jsonb not null default '[]' check (jsonb_typeof(rows) = 'array')
);

create table public.tag_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  color text check (color ~ '^#[0-9a-fA-F]{6}$')
);

create table public.chat_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  kind text not null check (kind in ('direct', 'group')),
  -- For direct chats: the two members, smaller id first; one chat per pair.
  user_a uuid references public.profiles (id) on delete set null,
  user_b uuid references public.profiles (id) on delete set null,
  check (kind = 'group' or (user_a is not null and user_b is not null and user_a < user_b))
);
create unique index chat_details_direct_pair on public.chat_details (user_a, user_b) where kind = 'direct';

-- Files: every uploaded content is a variant; file_details mirrors the head.
create table public.file_variants (
  id uuid primary key default gen_random_uuid(),
  item_id uuid not null references public.items (id) on delete cascade,
  ordinal integer not null,
  storage_path text not null,
  mime text not null,
  size_bytes bigint not null check (size_bytes >= 0),
  sha256 text check (sha256 ~ '^[0-9a-f]{64}$'),
  original_filename text,
  created_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  expires_at timestamptz,
  purged_at timestamptz,
  unique (item_id, ordinal)
);
create index file_variants_sha on public.file_variants (sha256);

create table public.file_variant_holders (
  variant_id uuid not null references public.file_variants (id) on delete cascade,
  user_id uuid not null references public.profiles (id) on delete cascade,
  disclaimed boolean not null default false,
  changed_at timestamptz not null default now(),
  primary key (variant_id, user_id)
);

create table public.file_details (
  item_id uuid primary key references public.items (id) on delete cascade,
  variant_id uuid references public.file_variants (id) on delete set null,
  storage_path text,
  mime text,
  original_filename text,
  size_bytes bigint
);

create table public.file_downloads (
  id bigint generated always as identity primary key,
  user_id uuid references public.profiles (id) on delete set null,
  variant_id uuid references public.file_variants (id) on delete set null,
  bytes bigint not null default 0,
  at timestamptz not null default now()
);
create index file_downloads_user_at on public.file_downloads (user_id, at);

-- Collaboration -------------------------------------------------------------------

-- Comment threads (anchor = the commented item) and chat messages (anchor = the chat).
create table public.messages (
  id uuid primary key default gen_random_uuid(),
  anchor_id uuid not null references public.items (id) on delete cascade,
  author_id uuid references public.profiles (id) on delete set null,
  body text,
  created_at timestamptz not null default now(),
  edited_at timestamptz,
  deleted_at timestamptz,
  deleted_by uuid references public.profiles (id) on delete set null
);
create index messages_anchor on public.messages (anchor_id, created_at);

create table public.message_refs (
  message_id uuid not null references public.messages (id) on delete cascade,
  item_id uuid not null references public.items (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (message_id, item_id)
);
create index message_refs_item on public.message_refs (item_id);

create table public.chat_reads (
  chat_id uuid not null references public.items (id) on delete cascade,
  user_id uuid not null references public.profiles (id) on delete cascade,
  last_read_at timestamptz not null default now(),
  primary key (chat_id, user_id)
);

create table public.task_assignments (
  task_id uuid not null references public.items (id) on delete cascade,
  user_id uuid not null references public.profiles (id) on delete cascade,
  state text not null default 'assigned' check (state in ('assigned', 'accepted', 'declined')),
  assigned_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  answered_at timestamptz,
  primary key (task_id, user_id)
);
create index task_assignments_user on public.task_assignments (user_id, state);

-- Proposed placements of a task into a project or space, and detach requests.
create table public.task_anchor_requests (
  task_id uuid not null references public.items (id) on delete cascade,
  anchor_id uuid not null references public.items (id) on delete cascade,
  kind text not null check (kind in ('attach', 'detach')),
  requested_by uuid references public.profiles (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (task_id, anchor_id, kind)
);

-- How one user relates to another: the pin ("want to see") and trust.
create table public.user_connections (
  user_id uuid not null references public.profiles (id) on delete cascade,
  other_id uuid not null references public.profiles (id) on delete cascade,
  tier integer not null default 1,
  created_at timestamptz not null default now(),
  primary key (user_id, other_id),
  check (user_id <> other_id)
);

-- Rules that answer incoming offers automatically.
create table public.intake_rules (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references public.profiles (id) on delete cascade,
  match_kind text not null check (match_kind in ('issuer')),
  match_issuer uuid references public.profiles (id) on delete cascade,
  disposition text not null check (disposition in ('ask', 'auto_accept', 'auto_decline')),
  auto_cap text check (auto_cap in ('reader', 'commenter', 'editor')),
  owner_disposition text not null default 'ask'
    check (owner_disposition in ('ask', 'auto_accept', 'auto_decline')),
  created_at timestamptz not null default now()
);
create unique index intake_rules_one on public.intake_rules
  (user_id, match_kind, coalesce(match_issuer, '00000000-0000-0000-0000-000000000000'::uuid));

-- Per-user state around items ---------------------------------------------------------

create table public.hidden_items (
  user_id uuid not null references public.profiles (id) on delete cascade,
  item_id uuid not null references public.items (id) on delete cascade,
  hidden_at timestamptz not null default now(),
  primary key (user_id, item_id)
);

create table public.item_seen (
  user_id uuid not null references public.profiles (id) on delete cascade,
  item_id uuid not null references public.items (id) on delete cascade,
  seen_version integer not null,
  seen_at timestamptz not null default now(),
  primary key (user_id, item_id)
);

-- The journal: what happened to which item, by whom.
create table public.activity_log (
  id bigint generated always as identity primary key,
  item_id uuid references public.items (id) on delete cascade,
  actor_id uuid references public.profiles (id) on delete set null,
  opcode text not null,
  details jsonb,
  created_at timestamptz not null default now()
);
create index activity_log_item on public.activity_log (item_id, created_at desc);
create index activity_log_actor on public.activity_log (actor_id, created_at desc);

-- Access helpers used by the policies and procedures --------------------------------

create or replace function app.level_rank(p_level text) returns integer
language sql immutable
set search_path = ''
as $$
  select case p_level
    when 'owner' then 4 when 'editor' then 3 when 'commenter' then 2 when 'reader' then 1
    else 0 end
$$;

-- The level a user holds on an item, or null. A trashed item (no active owner)
-- grants nothing until an owner takes it back.
create or replace function app.item_level(p_item uuid, p_user uuid) returns text
language sql stable security definer
set search_path = ''
as $$
  select a.level
    from public.item_access a
    join public.items i on i.id = a.item_id
   where a.item_id = p_item and a.user_id = p_user
     and a.renounced_at is null and i.trashed_at is null
$$;

create or replace function app.is_approved(p_user uuid) returns boolean
language sql stable security definer
set search_path = ''
as $$
  select coalesce((select approved from public.profiles where id = p_user), false)
$$;

-- The caller's level on an item for the table policies; nothing for callers
-- that are not approved.
create or replace function app.my_level(p_item uuid) returns text
language sql stable security definer
set search_path = ''
as $$
  select case when app.is_approved(auth.uid()) then app.item_level(p_item, auth.uid()) end
$$;

revoke all on all functions in schema app from public;
grant execute on function app.my_level(uuid), app.level_rank(text) to anon, authenticated, service_role;

-- Row-level security -------------------------------------------------------------------

do $$
declare
  t text;
begin
  foreach t in array array[
    'profiles', 'user_prefs', 'user_inbound_address', 'items', 'item_access',
    'access_offers', 'relations', 'task_details', 'event_details', 'event_exceptions',
    'place_details', 'project_details', 'space_details', 'contact_details',
    'mail_details', 'list_details', 'tag_details', 'chat_details', 'file_variants',
    'file_variant_holders', 'file_details', 'file_downloads', 'messages',
    'message_refs', 'chat_reads', 'task_assignments', 'task_anchor_requests',
    'user_connections', 'intake_rules', 'hidden_items', 'item_seen', 'activity_log']
  loop
    execute format('alter table public.%I enable row level security', t);
    -- Every write goes through the procedures; the API roles may only read,
    -- and only what the policies below let through. TRUNCATE ignores
    -- row-level security, so it must not be granted at all.
    execute format('revoke insert, update, delete, truncate, references, trigger on public.%I from anon, authenticated', t);
  end loop;
end
$$;

create policy items_read on public.items for select to authenticated
  using (app.my_level(id) is not null);

create policy relations_read on public.relations for select to authenticated
  using (app.my_level(from_id) is not null and app.my_level(to_id) is not null);

create policy task_details_read on public.task_details for select to authenticated
  using (app.my_level(item_id) is not null);
create policy event_details_read on public.event_details for select to authenticated
  using (app.my_level(item_id) is not null);
create policy place_details_read on public.place_details for select to authenticated
  using (app.my_level(item_id) is not null);
create policy file_details_read on public.file_details for select to authenticated
  using (app.my_level(item_id) is not null);
create policy project_details_read on public.project_details for select to authenticated
  using (app.my_level(item_id) is not null);
create policy contact_details_read on public.contact_details for select to authenticated
  using (app.my_level(item_id) is not null);
create policy mail_details_read on public.mail_details for select to authenticated
  using (app.my_level(item_id) is not null);

-- Realtime delivers message inserts only to those who may read the thread.
create policy messages_read on public.messages for select to authenticated
  using (app.my_level(anchor_id) is not null);

create policy user_prefs_own on public.user_prefs for select to authenticated
  using (user_id = (select auth.uid()));
create policy user_inbound_address_own on public.user_inbound_address for select to authenticated
  using (user_id = (select auth.uid()));

-- The remaining tables have no policy: only the procedures read them.
