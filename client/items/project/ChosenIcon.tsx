// The drawings behind the icon names a project or a space may carry. Its own
// chunk: rows and headers load it only once some container has an icon.
import BuildOutlined from "@mui/icons-material/BuildOutlined"
import CodeOutlined from "@mui/icons-material/CodeOutlined"
import FamilyRestroomOutlined from "@mui/icons-material/FamilyRestroomOutlined"
import FlightOutlined from "@mui/icons-material/FlightOutlined"
import GroupsOutlined from "@mui/icons-material/GroupsOutlined"
import HomeOutlined from "@mui/icons-material/HomeOutlined"
import MusicNoteOutlined from "@mui/icons-material/MusicNoteOutlined"
import PaletteOutlined from "@mui/icons-material/PaletteOutlined"
import PetsOutlined from "@mui/icons-material/PetsOutlined"
import RocketLaunchOutlined from "@mui/icons-material/RocketLaunchOutlined"
import SavingsOutlined from "@mui/icons-material/SavingsOutlined"
import SchoolOutlined from "@mui/icons-material/SchoolOutlined"
import ScienceOutlined from "@mui/icons-material/ScienceOutlined"
import SportsSoccerOutlined from "@mui/icons-material/SportsSoccerOutlined"
import type { SvgIconProps } from "@mui/material/SvgIcon"
import WorkOutline from "@mui/icons-material/WorkOutline"
import YardOutlined from "@mui/icons-material/YardOutlined"
import type { ComponentType } from "react"
import { containerIcon, type ContainerIcon } from "../../data/projects"

export const ICON_DRAWINGS: Record<ContainerIcon, ComponentType<SvgIconProps>> = {
  rocket: RocketLaunchOutlined,
  home: HomeOutlined,
  work: WorkOutline,
  school: SchoolOutlined,
  science: ScienceOutlined,
  build: BuildOutlined,
  code: CodeOutlined,
  palette: PaletteOutlined,
  music: MusicNoteOutlined,
  sports: SportsSoccerOutlined,
  travel: FlightOutlined,
  garden: YardOutlined,
  pets: PetsOutlined,
  family: FamilyRestroomOutlined,
  groups: GroupsOutlined,
  savings: SavingsOutlined,
}

/** The named icon; a name this client does not know draws the fallback (the type's icon). */
export default function ChosenIcon({
  name,
  fallback: Fallback,
  ...props
}: { name: string; fallback: ComponentType<SvgIconProps> } & SvgIconProps) {
  const known = containerIcon(name)
  const Icon = known ? ICON_DRAWINGS[known] : Fallback
  return <Icon data-icon={known ?? undefined} {...props} />
}
