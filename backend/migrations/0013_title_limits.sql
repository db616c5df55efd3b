-- Titles stop at 300 characters and tag names (a tag's title) at 100, as the
-- title fields of the client do; the server refuses longer ones whichever
-- procedure sets them, instead of storing what no field can show. Titles
-- stored before keep their length until they are changed.

create or replace function app.check_title(p_type text, p_title text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_type = 'tag' and char_length(p_title) > 100 then
    raise exception 'TITLE_TOO_LONG: a tag name may have at most 100 characters, this one has %',
      char_length(p_title) using errcode = '22001';
  end if;
  if char_length(p_title) > 300 then
    raise exception 'TITLE_TOO_LONG: a title may have at most 300 characters, this one has %',
      char_length(p_title) using errcode = '22001';
  end if;
end
$$;

create or replace function app.enforce_title_limit() returns trigger
language plpgsql
set search_path = ''
as $$
begin
  if tg_op = 'INSERT' or new.title is distinct from old.title then
    perform app.check_title(new.type, new.title);
  end if;
  return new;
end
$$;

create trigger items_title_limit
  before insert or update of title on public.items
  for each row execute function app.enforce_title_limit();

revoke all on function app.check_title(text, text), app.enforce_title_limit() from public;
