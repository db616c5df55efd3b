-- Projects and spaces: a space is made with its kind, which it keeps; a
-- project's start and end dates are set together by an editor of the project.
-- Dates are not part of the item's versioned fields: the page saves them at
-- once while its title may be in the middle of an edit.

alter table public.space_details
  add constraint space_details_kind_check check (kind in ('family', 'organization', 'community'));

create or replace function public.create_space(p_title text, p_kind text)
returns uuid
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
  v_kind text := coalesce(p_kind, 'family');
  v_id uuid;
begin
  if v_kind not in ('family', 'organization', 'community') then
    raise exception 'INVALID_ARGUMENT: a space is a family, an organization or a community, not "%"',
      left(v_kind, 40) using errcode = '22023';
  end if;
  v_id := app.new_item(v_uid, 'space', p_title);
  update public.space_details set kind = v_kind where item_id = v_id;
  return v_id;
end
$$;

-- Dates far outside a calendar's reach (or infinity) would be stored but could
-- not be shown or picked again.
create or replace function app.require_calendar_date(p_date date, p_what text) returns void
language plpgsql immutable
set search_path = ''
as $$
begin
  if p_date is not null and (not isfinite(p_date) or extract(year from p_date) not between 1 and 9999) then
    raise exception 'INVALID_ARGUMENT: the % date must be a calendar date between the years 1 and 9999', p_what
      using errcode = '22023';
  end if;
end
$$;

-- Null clears a date. The end may not come before the start.
create or replace function public.set_project_dates(p_project uuid, p_start date, p_end date)
returns void
language plpgsql security definer
set search_path = ''
as $$
declare
  v_uid uuid := app.require_approved();
begin
  perform app.require_level(p_project, v_uid, 'editor');
  if (select i.type from public.items i where i.id = p_project) <> 'project' then
    raise exception 'INVALID_TYPE: the item is not a project' using errcode = '22023';
  end if;
  perform app.require_calendar_date(p_start, 'start');
  perform app.require_calendar_date(p_end, 'end');
  if p_end < p_start then
    raise exception 'INVALID_ARGUMENT: the end date % is before the start date %', p_end, p_start
      using errcode = '22023';
  end if;
  insert into public.project_details (item_id, start_date, end_date)
  values (p_project, p_start, p_end)
  on conflict (item_id) do update set start_date = excluded.start_date, end_date = excluded.end_date;
  -- A change for the "updated" order and the journal, without a new version.
  update public.items set updated_at = now(), updated_by = v_uid where id = p_project;
  perform app.log(p_project, v_uid, 'item.updated',
                  jsonb_build_object('start_date', p_start, 'end_date', p_end));
  perform app.touch(v_uid);
end
$$;

revoke all on function app.require_calendar_date(date, text) from public;
revoke all on function public.create_space(text, text), public.set_project_dates(uuid, date, date)
  from public, anon;
grant execute on function public.create_space(text, text), public.set_project_dates(uuid, date, date)
  to authenticated, service_role;
