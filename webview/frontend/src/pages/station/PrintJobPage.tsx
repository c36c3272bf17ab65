import { StationPlaceholder } from './StationPlaceholder';

export default function PrintJobPage(_props: { activePage: string }) {
  return <StationPlaceholder titleKey="pj.title" />;
}
