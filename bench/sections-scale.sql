-- Bench-only helpers for bench/sections-scale.sh (loaded after the scale
-- fixture of the tests into the throw-away cluster).

-- 2,000 items across the home sections, made one by one through the same
-- creation path as the app's calls, half of each foldered section in one of
-- its folders.
create or replace function scale.seed_home(p_user uuid) returns void
language plpgsql
as $$
declare
  m record;
  f uuid[];
  v uuid;
begin
  for m in
    select * from (values ('task', 250, null, 0), ('event', 200, null, 0), ('list', 140, 'list_folder', 10),
                          ('note', 300, 'note_folder', 20), ('file', 140, 'folder', 10), ('project', 100, null, 0),
                          ('space', 45, null, 0), ('place', 120, 'place_folder', 5),
                          ('contact', 200, 'contact_folder', 5), ('chat', 100, 'chat_folder', 5),
                          ('mail', 300, 'mail_folder', 10), ('tag', 40, null, 0)) x (type, cnt, folder, folders)
  loop
    f := '{}';
    for i in 1..m.folders loop
      f := f || app.new_item(p_user, m.folder, m.folder || ' ' || i);
    end loop;
    for i in 1..m.cnt loop
      v := app.new_item(p_user, m.type, m.type || ' ' || i || ' ' || md5(i::text));
      if m.folder is not null and i % 2 = 0 then
        insert into public.relations (from_id, to_id, kind, created_by)
        values (v, f[1 + (i / 2) % m.folders], 'belongs_to', p_user);
      end if;
    end loop;
  end loop;
end
$$;
