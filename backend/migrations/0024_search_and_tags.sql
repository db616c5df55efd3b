-- Full-text search over everything an item says: its title, and as its body
-- the note's text without markup, a mail's body, list entries, a file's name,
-- a place's address, an event's location and a contact's company and
-- addresses. Words are stemmed as Russian, English and Spanish at once (the
-- Russian configuration stems Latin words as English), and titles are also
-- matched by trigrams, so that a typo or the start of a word still finds the
-- item. One document per item, kept current by triggers on the tables its
-- text comes from.
--
-- search_text(p_query, p_limit) -> (item_id, title, item_type) is also what
-- the reference and insert dialogs call; its signature stays as it is.

create extension if not exists pg_trgm with schema extensions;

create table app.search_docs (
  item_id uuid primary key references public.items (id) on delete cascade,
  -- Title and body; the title's words alone, which rank the hits.
  doc tsvector not null,
  title_doc tsvector not null,
  -- The title as typed queries are compared with it.
  title_key text not null
);
alter table app.search_docs enable row level security;
revoke all on app.search_docs from public, anon, authenticated;

create index search_docs_doc on app.search_docs using gin (doc);
create index search_docs_title_doc on app.search_docs using gin (title_doc);
create index search_docs_title_key on app.search_docs (title_key text_pattern_ops);
create index search_docs_title_trgm on app.search_docs using gin (title_key extensions.gin_trgm_ops);

-- Words of a text in the three languages. The Spanish configuration adds the
-- Spanish stems of Latin words and keeps accented ones whole.
create or replace function app.search_vector(p_text text) returns tsvector
language sql immutable
set search_path = ''
as $$
  select to_tsvector('pg_catalog.russian'::regconfig, coalesce(p_text, ''))
      || to_tsvector('pg_catalog.spanish'::regconfig, coalesce(p_text, ''))
$$;

-- The text of an HTML fragment: markup dropped, the common entities read.
create or replace function app.html_text(p_html text) returns text
language sql immutable
set search_path = ''
as $$
  select replace(replace(replace(replace(replace(replace(
           regexp_replace(regexp_replace(coalesce(p_html, ''), '<(script|style)[^>]*>.*?</\1>', ' ', 'gi'),
                          '<[^>]*>', ' ', 'g'),
           '&nbsp;', ' '), '&lt;', '<'), '&gt;', '>'), '&quot;', '"'), '&#39;', ''''), '&amp;', '&')
$$;

-- Beyond a few hundred kilobytes a text adds nothing findable, only weight.
create or replace function app.search_body(p_item uuid, p_type text, p_body text) returns text
language sql stable security definer
set search_path = ''
as $$
  select left(concat_ws(' ',
    case when p_body is not null then app.html_text(p_body) end,
    case p_type
      when 'list' then (select string_agg(e ->> 'text', ' ')
                          from public.list_details l, jsonb_array_elements(l.rows) e
                         where l.item_id = p_item)
      when 'file' then (select f.original_filename || ' ' || regexp_replace(f.original_filename, '[._-]+', ' ', 'g')
                          from public.file_details f where f.item_id = p_item)
      when 'place' then (select concat_ws(' ', p.address, p.city, p.region, p.postal)
                           from public.place_details p where p.item_id = p_item)
      when 'event' then (select e.location_text from public.event_details e where e.item_id = p_item)
      when 'contact' then (select concat_ws(' ', c.company, c.position, array_to_string(c.emails, ' '))
                             from public.contact_details c where c.item_id = p_item)
      when 'mail' then (select concat_ws(' ', m.from_name, m.from_addr)
                          from public.mail_details m where m.item_id = p_item)
    end), 300000)
$$;

create or replace function app.search_refresh(p_item uuid) returns void
language plpgsql volatile security definer
set search_path = ''
as $$
declare
  v_item public.items;
begin
  select * into v_item from public.items where id = p_item;
  if not found then
    return;
  end if;
  insert into app.search_docs (item_id, doc, title_doc, title_key)
  select p_item, t.v || setweight(app.search_vector(app.search_body(p_item, v_item.type, v_item.body)), 'B'), t.v,
         left(lower(coalesce(v_item.title, '')), 300)
    from (select setweight(app.search_vector(v_item.title), 'A') as v) t
  on conflict (item_id) do update
    set doc = excluded.doc, title_doc = excluded.title_doc, title_key = excluded.title_key;
end
$$;

create or replace function app.search_refresh_item() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  perform app.search_refresh(new.id);
  return null;
end
$$;

create or replace function app.search_refresh_details() returns trigger
language plpgsql security definer
set search_path = ''
as $$
begin
  perform app.search_refresh(new.item_id);
  return null;
end
$$;

create trigger items_search
  after insert or update of title, body on public.items
  for each row execute function app.search_refresh_item();
create trigger list_details_search
  after insert or update of rows on public.list_details
  for each row execute function app.search_refresh_details();
create trigger file_details_search
  after insert or update of original_filename on public.file_details
  for each row execute function app.search_refresh_details();
create trigger place_details_search
  after insert or update of address, city, region, postal on public.place_details
  for each row execute function app.search_refresh_details();
create trigger event_details_search
  after insert or update of location_text on public.event_details
  for each row execute function app.search_refresh_details();
create trigger contact_details_search
  after insert or update of company, position, emails on public.contact_details
  for each row execute function app.search_refresh_details();
create trigger mail_details_search
  after insert or update of from_name, from_addr on public.mail_details
  for each row execute function app.search_refresh_details();

do $$
begin
  perform app.search_refresh(i.id) from public.items i;
end
$$;

-- The query as a text-search query: every word must occur (stemmed in one of
-- the languages), the last one also as the start of a longer word, since it
-- may still be being typed (unless p_whole). Null when no word is left
-- (only stop words).
create or replace function app.search_query(p_words text[], p_whole boolean) returns tsquery
language plpgsql immutable
set search_path = ''
set client_min_messages = warning
as $$
declare
  v_cfg regconfig;
  v_all tsquery;
  v_part tsquery;
  v_word tsquery;
  n integer := coalesce(array_length(p_words, 1), 0);
begin
  foreach v_cfg in array array['pg_catalog.russian', 'pg_catalog.spanish']::regconfig[] loop
    v_part := null;
    for i in 1 .. n loop
      v_word := to_tsquery(v_cfg, '''' || replace(p_words[i], '''', '''''') || ''''
                                  || case when i = n and not p_whole then ':*' else '' end);
      if numnode(v_word) > 0 then
        v_part := case when v_part is null then v_word else v_part && v_word end;
      end if;
    end loop;
    if v_part is not null then
      v_all := case when v_all is null then v_part else v_all || v_part end;
    end if;
  end loop;
  return v_all;
end
$$;

-- Items the caller can see (a live grant on an item not in the trash, as the
-- section reads) whose text matches, best first: the exact title, then titles
-- starting with the query, then titles holding its words (by their rank and
-- likeness), then the rest by the time they changed. Titles are matched by
-- trigrams too when the words alone fill no page, so that a typo still finds.
--
-- The work stays bounded however common the words: each kind of match
-- contributes a few hundred visible candidates at most (bodies are matched by
-- whole words only), and only those are ordered; a kind is not looked for
-- when the kinds ranked above it already fill the page.
create or replace function public.search_text(p_query text, p_limit integer default 50)
returns table (item_id uuid, title text, item_type text)
language plpgsql stable security definer
set search_path = ''
set pg_trgm.word_similarity_threshold = 0.5
-- A plan for the query at hand: only then can the title prefix use its index.
set plan_cache_mode = force_custom_plan
-- Each candidate's grant is probed by its key, never all of a user's grants
-- scanned and hashed, and the documents are reached through their indexes:
-- the plans the limits below are sized for, whatever the statistics say.
set enable_hashjoin = off
set enable_mergejoin = off
set enable_seqscan = off
as $$
declare
  v_uid uuid := app.require_approved();
  v_q text := lower(left(btrim(coalesce(p_query, '')), 200));
  v_limit integer := least(greatest(coalesce(p_limit, 50), 1), 200);
  v_pool constant integer := 300;
  v_body_pool constant integer := 200;
  v_words text[];
  v_tsq tsquery;
  v_whole tsquery;
  v_like text;
begin
  if v_q = '' then
    return;
  end if;
  v_words := (select array_agg(w order by k)
                from (select w, k
                        from regexp_split_to_table(v_q, '[][\s,.;:!?(){}<>"`&|*\\/+=~^@#$%''-]+')
                             with ordinality s (w, k)
                       where w <> '' order by k limit 8) x);
  v_tsq := app.search_query(v_words, false);
  v_whole := app.search_query(v_words, true);
  v_like := replace(replace(replace(v_q, '\', '\\'), '%', '\%'), '_', '\_') || '%';

  return query
  -- Each kind of match is looked for only while the ones ranked above it
  -- have not filled the page.
  with exact as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where d.title_key = v_q
     limit v_limit
  ),
  prefix as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where d.title_key like v_like
     limit v_pool
  ),
  titled as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where v_tsq is not null and (select count(*) from prefix) < v_limit and d.title_doc @@ v_tsq
     limit v_pool
  ),
  bodies as (
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where v_whole is not null
       and (select count(*) from (select p.item_id from prefix p union select t.item_id from titled t) x) < v_limit
       and d.doc @@ v_whole
     limit v_body_pool
  ),
  pool as (
    select e.item_id from exact e union select p.item_id from prefix p
    union select t.item_id from titled t union select b.item_id from bodies b
  ),
  fuzzy as (
    -- Only when the words found nothing, most likely for a typo. Trigrams
    -- say little about one or two letters: those go by words only.
    select d.item_id from app.search_docs d
      join public.item_access a on a.item_id = d.item_id and a.user_id = v_uid and a.renounced_at is null
     where char_length(v_q) >= 3 and not exists (select from pool)
       and v_q operator(extensions.<%) d.title_key
     limit v_pool
  ),
  hits as (select pool.item_id from pool union select fuzzy.item_id from fuzzy)
  select i.id, i.title, i.type
    from hits h
    join public.items i on i.id = h.item_id and i.trashed_at is null
    join app.search_docs d on d.item_id = h.item_id
   order by (d.title_key = v_q) desc,
            (d.title_key like v_like) desc,
            (v_tsq is not null and d.title_doc @@ v_tsq) desc,
            -- Whole words count above the starts of longer ones.
            2 * coalesce(ts_rank(d.title_doc, v_whole), 0) + coalesce(ts_rank(d.title_doc, v_tsq), 0)
              + extensions.word_similarity(v_q, d.title_key) desc,
            i.updated_at desc, i.id
   limit v_limit;
end
$$;

revoke all on function app.search_vector(text), app.html_text(text), app.search_body(uuid, text, text),
  app.search_refresh(uuid), app.search_refresh_item(), app.search_refresh_details(),
  app.search_query(text[], boolean) from public;
revoke all on function public.search_text(text, integer) from public, anon;
grant execute on function public.search_text(text, integer) to authenticated, service_role;

-- Tags -------------------------------------------------------------------------------
-- A tag is an item of type "tag" whose title is its name, unique among its
-- owner's tags ignoring case (0012). An item carries a tag by a relation
-- "tagged" from the item to the tag. The procedures address a tag by name
-- within the caller's own tags.

-- The caller's tag of that name, or null.
create or replace function app.my_tag(p_user uuid, p_name text) returns uuid
language sql stable security definer
set search_path = ''
as $$
  select d.item_id from public.tag_details d
    join public.items i on i.id = d.item_id and i.trashed_at is null
   where d.owner_id = p_user and d.name_key = app.tag_name_key(p_name)
$$;

create or replace function app.require_tag_name(p_name text) returns text
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_name is null or btrim(p_name) = '' then
    raise exception 'INVALID_ARGUMENT: a tag needs a name' using errcode = '22023';
  end if;
  return btrim(p_name);
end
$$;

create or replace function public.create_tag(p_name text, p_color text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_id uuid;
begin
  v_id := app.new_item(v_uid, 'tag', app.require_tag_name(p_name));
  update public.tag_details set color = p_color where item_id = v_id;
  return v_id;
end
$$;

-- Tags the item carries that the caller can see, in the rows of list_tags.
create or replace function public.item_tags_of(p_item uuid)
returns table (id uuid, name text, color text, created_at timestamptz, title text, item_type text,
               my_level text, is_orphan boolean, parents jsonb, rel_kind text, rel_dir text)
language sql stable security definer
set search_path = ''
as $$
  select t.id, t.title, d.color, t.created_at, t.title, t.item_type, t.my_level, t.is_orphan, t.parents,
         t.rel_kind, t.rel_dir
    from app.tree_rows(app.tree_caller(p_item), array['tag'], array[]::text[], p_item, false) t
    left join public.tag_details d on d.item_id = t.id
   where t.rel_kind = 'tagged'
$$;

-- How many items of each type carry each of the caller's visible tags,
-- counting only items the caller can see.
create or replace function public.tag_type_counts()
returns table (tag_id uuid, item_type text, cnt bigint)
language plpgsql stable security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  return query
  select r.to_id, i.type, count(*)
    from public.item_access ta
    join public.items t on t.id = ta.item_id and t.type = 'tag' and t.trashed_at is null
    join public.relations r on r.to_id = t.id and r.kind = 'tagged'
    join public.items i on i.id = r.from_id and i.trashed_at is null
    join public.item_access ia on ia.item_id = i.id and ia.user_id = v_uid and ia.renounced_at is null
   where ta.user_id = v_uid and ta.renounced_at is null
   group by r.to_id, i.type;
end
$$;

-- The item carries the caller's tag of that name, made with the colour when
-- there is none yet.
create or replace function public.tag_item(p_item uuid, p_name text, p_color text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_tag uuid;
begin
  perform app.require_level(p_item, v_uid, 'reader');
  if (select type from public.items where id = p_item) = 'tag' then
    raise exception 'INVALID_ARGUMENT: a tag cannot carry a tag' using errcode = '22023';
  end if;
  v_tag := app.my_tag(v_uid, app.require_tag_name(p_name));
  if v_tag is null then
    v_tag := public.create_tag(p_name, p_color);
  end if;
  insert into public.relations (from_id, to_id, kind, created_by)
  values (p_item, v_tag, 'tagged', v_uid)
  on conflict do nothing;
  if found then
    perform app.log(p_item, v_uid, 'tag.added', jsonb_build_object('tag', v_tag));
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.untag_item(p_item uuid, p_name text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_tag uuid;
begin
  perform app.require_level(p_item, v_uid, 'reader');
  v_tag := app.my_tag(v_uid, p_name);
  if v_tag is null then
    raise exception 'NOT_FOUND: no tag named "%"', btrim(coalesce(p_name, '')) using errcode = 'P0002';
  end if;
  delete from public.relations where from_id = p_item and to_id = v_tag and kind = 'tagged';
  if found then
    perform app.log(p_item, v_uid, 'tag.removed', jsonb_build_object('tag', v_tag));
  end if;
  perform app.touch(v_uid);
end
$$;

create or replace function public.rename_tag(p_old text, p_new text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_tag uuid := app.my_tag(v_uid, p_old);
  v_new text := app.require_tag_name(p_new);
begin
  if v_tag is null then
    raise exception 'NOT_FOUND: no tag named "%"', btrim(coalesce(p_old, '')) using errcode = 'P0002';
  end if;
  perform app.require_level(v_tag, v_uid, 'editor');
  -- The name trigger refuses a name another of the owner's tags has.
  update public.items
     set title = v_new, version = version + 1, updated_at = now(), updated_by = v_uid
   where id = v_tag and title is distinct from v_new;
  if found then
    perform app.log(v_tag, v_uid, 'item.updated');
  end if;
  perform app.touch(v_uid);
end
$$;

-- The tag is gone, and with it its place on every item.
create or replace function public.delete_tag(p_name text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_tag uuid := app.my_tag(v_uid, p_name);
begin
  if v_tag is null then
    raise exception 'NOT_FOUND: no tag named "%"', btrim(coalesce(p_name, '')) using errcode = 'P0002';
  end if;
  perform app.require_level(v_tag, v_uid, 'owner');
  delete from public.items where id = v_tag;
  perform app.touch(v_uid);
end
$$;

create or replace function public.set_tag_color(p_tag uuid, p_color text)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_tag, v_uid, 'editor');
  if (select type from public.items where id = p_tag) <> 'tag' then
    raise exception 'INVALID_TYPE: the item is not a tag' using errcode = '22023';
  end if;
  if p_color is not null and p_color !~ '^#[0-9a-fA-F]{6}$' then
    raise exception 'INVALID_ARGUMENT: a colour is written #rrggbb' using errcode = '22023';
  end if;
  update public.tag_details set color = p_color where item_id = p_tag;
  perform app.touch(v_uid);
end
$$;

revoke all on function app.my_tag(uuid, text), app.require_tag_name(text) from public;
revoke all on function public.create_tag(text, text), public.item_tags_of(uuid), public.tag_type_counts(),
  public.tag_item(uuid, text, text), public.untag_item(uuid, text), public.rename_tag(text, text),
  public.delete_tag(text), public.set_tag_color(uuid, text) from public, anon;
grant execute on function public.create_tag(text, text), public.item_tags_of(uuid), public.tag_type_counts(),
  public.tag_item(uuid, text, text), public.untag_item(uuid, text), public.rename_tag(text, text),
  public.delete_tag(text), public.set_tag_color(uuid, text) to authenticated, service_role;
