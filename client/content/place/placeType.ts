// Places: where tasks, projects, spaces, events and people are.
import PlaceOutlined from "@mui/icons-material/PlaceOutlined"
import { lazy } from "react"
import { defineItemType } from "../../items/registry/itemType"
import { belongsTo, connect, dropAction, linkPlace, steps, type DragItem } from "../../items/registry/plans"
import { BY_DATE, folderPanelUnlink, panelTexts, tagHostRow, treeRead } from "../../items/registry/rows"
import { lazyPart } from "../../components/lazyPart"

const PLACE_USERS = ["task", "project", "space", "event", "contact"]
const PLACE_PARTNERS = ["task", "project", "space", "event"]

const atPlace = (obj: DragItem, place: DragItem) =>
  dropAction("misc.dnd.atPlace", { obj: obj.title, place: place.title }, linkPlace(obj.id, place.id))

export const placeType = defineItemType({
  code: "place",
  Icon: PlaceOutlined,
  nav: { route: "/places", labelKey: "sections.place", Icon: PlaceOutlined },
  section: {
    folderType: "place_folder",
    shape: "folders",
    controls: "full",
    sorts: BY_DATE,
    defaultDir: "desc",
    emptyKey: "sec.common.empty",
    newFolderKey: "sec.places.newFolder",
    createKey: "sec.places.createTitle",
    foldersInsideHost: true,
    read: treeRead("list_my_places_tree", { pattern: "flag", own: "placeTree", host: "placeTreeForHost" }),
  },
  page: { crumb: true, ownCard: true },
  Editor: lazy(() => import("./PlaceEditor")),
  CreateDialog: lazy(() => import("./PlaceCreateDialog")),
  Panel: lazyPart(() => import("./PlacesPanel")),
  links: {
    attach: [
      { hosts: ["place_folder"], plan: (c) => steps(belongsTo(c.item.id, c.host.id)) },
      { hosts: PLACE_USERS, plan: (c) => steps(linkPlace(c.host.id, c.item.id)) },
      { hosts: ["place"], plan: () => null },
      tagHostRow(),
      { hosts: "any", plan: (c) => steps(connect(c.host.id, c.item.id)) },
    ],
    unlink: folderPanelUnlink("place"),
    texts: panelTexts("places", "addTitle", "thisPlace"),
  },
  drops: [
    // A place and something that happens somewhere, either way round.
    { rank: 4, sources: ["place"], targets: PLACE_PARTNERS, plan: (s, g) => atPlace(g, s) },
    { rank: 4, sources: PLACE_PARTNERS, targets: ["place"], plan: (s, g) => atPlace(s, g) },
  ],
})
