// The pages of the station application in navigation order; each page's code loads on first
// display.

import { Boxes, Activity, ListChecks, Package, Printer, Scale, Settings, type LucideIcon } from 'lucide-react';
import { lazy, type ComponentType, type LazyExoticComponent } from 'react';

export type PageId =
  | 'weighing'
  | 'fixedWeight'
  | 'printJob'
  | 'printQueue'
  | 'printerDiagnostics'
  | 'products'
  | 'settings';

export interface StationPageProps {
  activePage: PageId;
}
export interface SettingsPageProps {
  onNavigate: (page: PageId) => void;
}

export interface PageEntry {
  id: PageId;
  textKey: string;
  icon: LucideIcon;
  keepAlive: boolean;
  // The pages take different props and App hands each its own, so the table cannot name one type.
  // eslint-disable-next-line @typescript-eslint/no-explicit-any
  component: LazyExoticComponent<ComponentType<any>>;
}

export const PAGES: readonly PageEntry[] = [
  { id: 'weighing', textKey: 'sidebar.weighing', icon: Scale, keepAlive: true, component: lazy(() => import('../pages/weighing/WeighingPage')) },
  { id: 'fixedWeight', textKey: 'sidebar.fixedWeight', icon: Package, keepAlive: true, component: lazy(() => import('../pages/fixed-weight/FixedWeightPage')) },
  { id: 'printJob', textKey: 'sidebar.printJob', icon: ListChecks, keepAlive: true, component: lazy(() => import('../pages/print-jobs/PrintJobPage')) },
  { id: 'printQueue', textKey: 'sidebar.printQueue', icon: Printer, keepAlive: false, component: lazy(() => import('../pages/printQueue/PrintQueuePage')) },
  { id: 'printerDiagnostics', textKey: 'sidebar.printerDiagnostics', icon: Activity, keepAlive: false, component: lazy(() => import('../pages/diagnostics/PrinterDiagnosticsPage')) },
  { id: 'products', textKey: 'sidebar.products', icon: Boxes, keepAlive: false, component: lazy(() => import('../pages/products/ProductsPage')) },
  { id: 'settings', textKey: 'sidebar.settings', icon: Settings, keepAlive: false, component: lazy(() => import('../pages/settings/SettingsPage')) },
];
